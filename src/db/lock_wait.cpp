#include "db/lock_wait.hpp"

#include <algorithm>
#include <thread>

namespace pelvaro::db {
namespace {

// Each sleep lasts 0.75 to 1.25 ms: short enough that a waiter takes the lock
// within about a millisecond of its release, and varied so that waiters in
// several processes do not wake in step and keep meeting at the lock.
constexpr std::chrono::microseconds kShortestStep{750};
constexpr std::uint32_t kStepSpreadMicros = 500;

std::uint32_t jitter_seed(const void* self) {
  const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const auto here = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(self));
  const auto mixed = static_cast<std::uint32_t>((now ^ (now >> 32) ^ here ^ (here >> 32)) & 0xffffffffu);
  return mixed == 0 ? 0x9e3779b9u : mixed;
}

}  // namespace

LockWait::LockWait(std::chrono::milliseconds limit) : limit_(limit), jitter_(jitter_seed(this)) {}

void LockWait::install(sqlite3* db) { sqlite3_busy_handler(db, &LockWait::on_busy, this); }

void LockWait::remove(sqlite3* db) { sqlite3_busy_handler(db, nullptr, nullptr); }

std::chrono::microseconds LockWait::next_step() {
  // xorshift32: no lock, no shared state, nothing to seed per call.
  jitter_ ^= jitter_ << 13;
  jitter_ ^= jitter_ >> 17;
  jitter_ ^= jitter_ << 5;
  return kShortestStep + std::chrono::microseconds(jitter_ % kStepSpreadMicros);
}

// SQLite calls this each time the lock it asked for is taken; `tries_before`
// counts the calls before this one for the same lock, so 0 starts a wait.
// Answering 0 ends the wait with SQLITE_BUSY.
int LockWait::on_busy(void* self, int tries_before) {
  auto* wait = static_cast<LockWait*>(self);
  const auto now = std::chrono::steady_clock::now();
  if (tries_before == 0) wait->started_ = now;
  const auto waited = now - wait->started_;
  if (waited >= wait->limit_) return 0;
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(wait->limit_ - waited);
  std::this_thread::sleep_for(std::min(wait->next_step(), std::max(left, std::chrono::microseconds(1))));
  return 1;
}

}  // namespace pelvaro::db
