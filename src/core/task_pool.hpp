#pragma once
// Runs task commands. Threads are added on demand up to a generous cap, so
// commands that wait on the writer, the pool or the network never starve the
// others; idle threads wait for the next task. A thread that has just
// finished a task looks for the next one for a short while before it
// sleeps: the till's calls come in bursts, and a task taken by a thread
// that is still awake starts without a wake-up. A task's writer jobs run on
// its own thread while the writer is idle (db::run_own_writer_jobs).
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pelvaro::core {

class TaskPool {
 public:
  explicit TaskPool(std::size_t max_threads = 128);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void spawn(std::move_only_function<void()> task);
  // Waits until every spawned task has finished.
  void wait_idle();

 private:
  void worker_loop();

  const std::size_t max_threads_;
  std::mutex mu_;
  std::condition_variable work_cv_;
  std::condition_variable idle_cv_;
  std::deque<std::move_only_function<void()>> tasks_;
  std::size_t threads_ = 0;
  std::size_t idle_threads_ = 0;   // asleep on work_cv_
  std::atomic<std::size_t> spinning_{0};
  std::atomic<bool> has_tasks_{false};
  std::size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> all_;
};

}  // namespace pelvaro::core
