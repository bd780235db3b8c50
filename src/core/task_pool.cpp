#include "core/task_pool.hpp"

#include "platform/thread_name.hpp"

namespace pelvaro::core {

TaskPool::TaskPool(std::size_t max_threads) : max_threads_(max_threads) {}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  work_cv_.notify_all();
  for (auto& t : all_)
    if (t.joinable()) t.join();
}

void TaskPool::spawn(std::move_only_function<void()> task) {
  std::lock_guard lock(mu_);
  tasks_.push_back(std::move(task));
  ++running_;
  if (tasks_.size() > idle_threads_ && threads_ < max_threads_) {
    ++threads_;
    all_.emplace_back([this] { worker_loop(); });
  } else {
    work_cv_.notify_one();
  }
}

void TaskPool::wait_idle() {
  std::unique_lock lock(mu_);
  idle_cv_.wait(lock, [&] { return running_ == 0; });
}

void TaskPool::worker_loop() {
  platform::set_thread_name("pelvaro-task");
  std::unique_lock lock(mu_);
  while (true) {
    if (tasks_.empty()) {
      ++idle_threads_;
      work_cv_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
      --idle_threads_;
      if (stopping_ && tasks_.empty()) break;
      continue;
    }
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    task = nullptr;
    lock.lock();
    if (--running_ == 0) idle_cv_.notify_all();
  }
  --threads_;
}

}  // namespace pelvaro::core
