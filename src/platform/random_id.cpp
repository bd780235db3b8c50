#include "platform/random_id.hpp"

#include <openssl/rand.h>

#include <pthread.h>

#include <array>
#include <atomic>
#include <cstring>
#include <random>

namespace pelvaro::platform {

namespace {

// Random bytes are drawn from OpenSSL a few kilobytes at a time: a bulk job
// draws several ids a row, and every RAND_bytes call asks the kernel for the
// process id (to notice a fork). A child made by fork() starts a fresh batch,
// so no two processes hand out the same bytes.
constexpr std::size_t kBatchBytes = 4096;
std::atomic<std::uint64_t> g_fork_generation{0};

void fill(unsigned char* out, std::size_t n) {
  if (RAND_bytes(out, static_cast<int>(n)) != 1) {
    // The system generator is the fallback when OpenSSL cannot be seeded.
    std::random_device rd;
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(rd());
  }
}

struct Batch {
  std::array<unsigned char, kBatchBytes> bytes{};
  std::size_t used = kBatchBytes;
  std::uint64_t generation = 0;

  void take(unsigned char* out, std::size_t n) {
    static const bool registered = [] {
      pthread_atfork(nullptr, nullptr, [] { g_fork_generation.fetch_add(1, std::memory_order_relaxed); });
      return true;
    }();
    (void)registered;
    const std::uint64_t now = g_fork_generation.load(std::memory_order_relaxed);
    if (generation != now) {
      generation = now;
      used = kBatchBytes;
    }
    if (used + n > kBatchBytes) {
      fill(bytes.data(), kBatchBytes);
      used = 0;
    }
    std::memcpy(out, bytes.data() + used, n);
    // Bytes handed out are not kept.
    std::memset(bytes.data() + used, 0, n);
    used += n;
  }
};

thread_local Batch t_batch;

}  // namespace

std::string uuid_v4() {
  std::array<unsigned char, 16> b{};
  t_batch.take(b.data(), b.size());
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += hex[b[i] >> 4];
    out += hex[b[i] & 0x0f];
  }
  return out;
}

std::string uuid_prefix(std::size_t n) { return uuid_v4().substr(0, n); }

}  // namespace pelvaro::platform
