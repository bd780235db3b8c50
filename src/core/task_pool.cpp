#include "core/task_pool.hpp"

#include "db/one_shot.hpp"
#include "db/writer_queue.hpp"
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
  has_tasks_.store(true, std::memory_order_release);
  ++running_;
  // A spinning thread looks again under the lock before it sleeps, so it
  // cannot miss the task; only sleeping threads need a wake-up.
  const std::size_t awake = spinning_.load(std::memory_order_acquire);
  if (tasks_.size() > idle_threads_ + awake && threads_ < max_threads_) {
    ++threads_;
    all_.emplace_back([this] { worker_loop(); });
  } else if (tasks_.size() > awake) {
    work_cv_.notify_one();
  }
}

void TaskPool::wait_idle() {
  std::unique_lock lock(mu_);
  idle_cv_.wait(lock, [&] { return running_ == 0; });
}

void TaskPool::worker_loop() {
  platform::set_thread_name("pelvaro-task");
  // A task waits for its writer jobs anyway: with the writer idle it runs
  // them itself, so a window's write costs no hand-over to the writer
  // thread and back.
  db::run_own_writer_jobs(true);
  std::unique_lock lock(mu_);
  while (true) {
    if (tasks_.empty() && !stopping_) {
      spinning_.fetch_add(1, std::memory_order_acq_rel);
      lock.unlock();
      (void)db::spin_until(has_tasks_);
      lock.lock();
      spinning_.fetch_sub(1, std::memory_order_acq_rel);
    }
    if (tasks_.empty()) {
      ++idle_threads_;
      work_cv_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
      --idle_threads_;
      if (stopping_ && tasks_.empty()) break;
      continue;
    }
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    if (tasks_.empty()) has_tasks_.store(false, std::memory_order_release);
    lock.unlock();
    task();
    task = nullptr;
    lock.lock();
    if (--running_ == 0) idle_cv_.notify_all();
  }
  --threads_;
}

}  // namespace pelvaro::core
