#pragma once
// Runs task commands. Threads are added on demand up to a generous cap, so
// commands that wait on the writer, the pool or the network never starve the
// others; idle threads wait for the next task.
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
  std::size_t idle_threads_ = 0;
  std::size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> all_;
};

}  // namespace pelvaro::core
