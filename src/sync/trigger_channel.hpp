#pragma once
// The manual-trigger channel of the sync worker: a bounded queue (10) of
// messages without data, many senders, one receiver. The receiver is either
// the worker loop on its own thread, which takes every queued message at
// once when it wakes (triggers that arrive during a push make one more cycle,
// not one each), or, when no loop runs, a direct receiver that serves each
// message on the sender's thread.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace pelvaro::sync {

inline constexpr std::size_t kTriggerCapacity = 10;

class TriggerChannel {
 public:
  explicit TriggerChannel(std::size_t capacity = kTriggerCapacity) : capacity_(capacity) {}

  // Queues one message, waiting while the channel is full; false once the
  // receiver is gone. With a direct receiver, serves the message before
  // returning.
  bool send();

  enum class Wake { Timer, Trigger, Closed };
  // Waits until a message is queued (all queued messages are taken), the
  // deadline passes, or the receiver is closed.
  Wake wait_until(std::chrono::steady_clock::time_point deadline);

  // Messages are served on the sender's thread by `serve`.
  void set_direct_receiver(std::function<void()> serve);
  // The receiver is gone: waiting senders and later sends answer false.
  void close_receiver();

  std::size_t queued() const;

 private:
  const std::size_t capacity_;
  mutable std::mutex mu_;
  std::condition_variable not_empty_;
  std::condition_variable not_full_;
  std::size_t queued_ = 0;
  bool closed_ = false;
  std::function<void()> direct_;
};

}  // namespace pelvaro::sync
