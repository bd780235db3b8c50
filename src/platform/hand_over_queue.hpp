#pragma once
// Values handed from one thread that makes them to one that uses them, in
// order, while the maker is still at work: an import's rows go to the writer
// as they are read. The maker ends with close(complete); the user takes
// values until none are left, then asks whether the maker got to the end. A
// user that stops early says so, and later values are dropped on arrival.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace pelvaro::platform {

template <class T>
class HandOverQueue {
 public:
  void push(T value) {
    {
      std::lock_guard lock(mu_);
      if (abandoned_ || closed_) return;
      values_.push_back(std::move(value));
    }
    ready_.notify_one();
  }

  // The maker is done: `complete` when it made every value it meant to.
  void close(bool complete) {
    {
      std::lock_guard lock(mu_);
      if (closed_) return;
      closed_ = true;
      complete_ = complete;
    }
    ready_.notify_all();
  }

  // The next value, waiting for it; none once the maker closed and every
  // value was taken.
  std::optional<T> pop() {
    std::unique_lock lock(mu_);
    ready_.wait(lock, [&] { return !values_.empty() || closed_; });
    if (values_.empty()) return std::nullopt;
    T value = std::move(values_.front());
    values_.pop_front();
    return value;
  }

  // After pop() gave none: whether the maker made every value.
  bool complete() const {
    std::lock_guard lock(mu_);
    return closed_ && complete_;
  }

  // The user takes no more; what is queued and what comes later is dropped.
  void abandon() {
    std::lock_guard lock(mu_);
    abandoned_ = true;
    values_.clear();
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable ready_;
  std::deque<T> values_;
  bool closed_ = false;
  bool complete_ = false;
  bool abandoned_ = false;
};

}  // namespace pelvaro::platform
