/*
 * Keeps a count of waiting triggers under one mutex: send raises it or runs the direct receiver,
 * and wait_until takes it back to zero. Closing is final, since nothing clears closed_.
 */
#include "sync/trigger_channel.hpp"

namespace pelvaro::sync {

bool TriggerChannel::send() {
  std::unique_lock lock(mu_);
  if (direct_ && !closed_) {
    // Called on a copy with the mutex released, so serve may use this channel and close_receiver
    // may clear direct_ meanwhile.
    auto serve = direct_;
    lock.unlock();
    serve();
    return true;
  }
  not_full_.wait(lock, [&] { return closed_ || queued_ < capacity_; });
  if (closed_) return false;
  ++queued_;
  not_empty_.notify_one();
  return true;
}

TriggerChannel::Wake TriggerChannel::wait_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mu_);
  not_empty_.wait_until(lock, deadline, [&] { return closed_ || queued_ > 0; });
  // Closing wins over messages still queued.
  if (closed_) return Wake::Closed;
  if (queued_ == 0) return Wake::Timer;
  queued_ = 0;
  not_full_.notify_all();
  return Wake::Trigger;
}

void TriggerChannel::set_direct_receiver(std::function<void()> serve) {
  std::lock_guard lock(mu_);
  direct_ = std::move(serve);
}

void TriggerChannel::close_receiver() {
  std::lock_guard lock(mu_);
  closed_ = true;
  direct_ = nullptr;
  not_empty_.notify_all();
  not_full_.notify_all();
}

std::size_t TriggerChannel::queued() const {
  std::lock_guard lock(mu_);
  return queued_;
}

}  // namespace pelvaro::sync
