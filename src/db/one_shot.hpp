#pragma once
// A one-shot hand-over of one value between two threads: the writer's reply
// to a job, a command's answer to its caller. The waiting side looks for a
// few microseconds (an answer that is already on its way) and then sleeps
// on the value's futex, so that a caller waiting for a sale's writer job
// takes no CPU time meanwhile; the setting side pays for a wake-up only
// when the waiter really sleeps.
//
//   auto [tx, rx] = db::one_shot<Outcome>();
//   run_elsewhere([tx = std::move(tx)]() mutable { tx.set(compute()); });
//   std::optional<Outcome> answer = rx.wait();   // none: the sender was dropped unset
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace pelvaro::db {

// How long a waiter spins before it sleeps: a few microseconds, enough for
// an answer that is being set right now. A longer spin would cover a whole
// writer job and keep a core busy for every caller that waits on one.
inline constexpr std::chrono::microseconds kHandOverSpin{5};

// Spins on `ready` until it holds true or the spin time is over; answers
// whether it became true. Pauses the core between looks.
inline bool spin_until(const std::atomic<bool>& ready, std::chrono::microseconds budget = kHandOverSpin) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + budget;
  for (std::uint32_t i = 0;; ++i) {
    if (ready.load(std::memory_order_acquire)) return true;
    if ((i & 15) == 15 && Clock::now() >= until) return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

template <class T>
class OneShotSender;
template <class T>
class OneShotReceiver;

namespace detail {
template <class T>
struct OneShotState {
  std::optional<T> value;
  std::atomic<bool> ready{false};

  void settle() {
    ready.store(true, std::memory_order_release);
    ready.notify_all();
  }
};
}  // namespace detail

template <class T>
class OneShotSender {
 public:
  OneShotSender(OneShotSender&&) noexcept = default;
  OneShotSender& operator=(OneShotSender&&) noexcept = default;
  OneShotSender(const OneShotSender&) = delete;
  OneShotSender& operator=(const OneShotSender&) = delete;
  // Dropped without a value: the receiver wakes with none.
  ~OneShotSender() {
    if (state_) state_->settle();
  }

  void set(T value) {
    if (!state_) return;
    state_->value.emplace(std::move(value));
    std::exchange(state_, nullptr)->settle();
  }

 private:
  template <class U>
  friend std::pair<OneShotSender<U>, OneShotReceiver<U>> one_shot();
  explicit OneShotSender(std::shared_ptr<detail::OneShotState<T>> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
class OneShotReceiver {
 public:
  OneShotReceiver(OneShotReceiver&&) noexcept = default;
  OneShotReceiver& operator=(OneShotReceiver&&) noexcept = default;

  // Blocks until the sender sets a value (answered) or is dropped (none).
  std::optional<T> wait() {
    if (!spin_until(state_->ready)) {
      while (!state_->ready.load(std::memory_order_acquire)) state_->ready.wait(false, std::memory_order_acquire);
    }
    return std::move(state_->value);
  }

 private:
  template <class U>
  friend std::pair<OneShotSender<U>, OneShotReceiver<U>> one_shot();
  explicit OneShotReceiver(std::shared_ptr<detail::OneShotState<T>> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> one_shot() {
  auto state = std::make_shared<detail::OneShotState<T>>();
  return {OneShotSender<T>(state), OneShotReceiver<T>(state)};
}

}  // namespace pelvaro::db
