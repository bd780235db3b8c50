#pragma once
// The writer's bounded FIFO queue (500 jobs). Any number of senders, one
// receiver. A sender waits while the queue is full; waiting senders are
// admitted in the order in which they began to wait.
//
// One job runs at a time, on the writer thread or, when nothing is queued
// or running, on a sender that waits for its answer anyway and asked to run
// its own jobs (see `run_here`): the writer's connection then serves that
// thread for the one job, and no thread is woken on either side.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "db/connection.hpp"

namespace pelvaro::db {

class Connection;

// One unit of database work, run once on the writer thread.
using WriterJob = std::move_only_function<void(Connection&)>;

inline constexpr std::size_t kWriterQueueCapacity = 500;

class WriterQueue {
 public:
  explicit WriterQueue(std::size_t capacity = kWriterQueueCapacity) : capacity_(capacity) {}

  // False when the receiver is gone; the job is dropped.
  bool push(WriterJob job);
  // Blocks for the next job; none once every sender is gone and the queue is
  // empty. The job counts as running until `finished` is called.
  std::optional<WriterJob> pop();
  void finished();

  // How a job is run on the writer's connection, set by the writer thread
  // once it is ready (and taken away by close_receiver).
  using Runner = std::move_only_function<void(WriterJob&)>;
  void serve_with(Runner runner);
  // Runs `job` on the calling thread through the runner when the writer is
  // ready, no job runs and none is queued or waiting to be: it then comes
  // next in queue order anyway. False (the job untouched) otherwise.
  bool run_here(WriterJob& job);
  // Runs `work` on the calling thread in the writer's turn, so that no job
  // runs beside it: once nothing runs and nothing is queued, or, when jobs
  // keep coming, between two of them after at most `patience`. Work that
  // must not slow a job running beside it (a checkpoint: its writes and
  // flushes stall the job's commit) takes its turn so. False, `work` not
  // run, once the receiver is gone.
  bool run_in_turn(const std::function<void()>& work, std::chrono::milliseconds patience);
  // Waits as run_in_turn does for the writer's turn, but claims none: work
  // begun then starts where no job runs, and a job that comes meanwhile
  // runs beside it instead of waiting for it. False once the receiver is
  // gone.
  bool wait_for_turn(std::chrono::milliseconds patience);

  void add_sender();
  void remove_sender();
  // The receiver is gone: pending jobs are dropped, pushes fail.
  void close_receiver();
  std::size_t size() const;
  // Whether a job waits behind the one running: for a long job that can
  // stop at a step of its own and let it go first.
  bool has_waiting_jobs() const { return has_jobs_.load(std::memory_order_acquire); }
  std::size_t waiting_senders() const;

 private:
  // With `lock` held: until the turn between jobs (see run_in_turn); false
  // once the receiver is gone.
  bool await_turn(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds patience);

  const std::size_t capacity_;
  mutable std::mutex mu_;
  std::condition_variable not_empty_;
  std::condition_variable not_full_;
  std::condition_variable turn_free_;  // for run_in_turn: a job finished
  std::deque<WriterJob> jobs_;
  std::size_t senders_ = 0;
  bool receiver_closed_ = false;
  std::uint64_t next_ticket_ = 0;   // handed to each sender that must wait
  std::uint64_t admit_ticket_ = 0;  // the ticket admitted next
  std::size_t waiting_ = 0;
  bool running_ = false;  // a job runs, on the writer thread or on a sender
  std::shared_ptr<Runner> runner_;
  // Whether a job is queued, for the writer's look before it sleeps.
  std::atomic<bool> has_jobs_{false};
};

// The sending side; copies share one registration, so the queue counts
// holders, not copies.
class WriterSender {
 public:
  WriterSender() = default;
  explicit WriterSender(std::shared_ptr<WriterQueue> queue);

  bool send(WriterJob job) const;
  // The job run at once on this thread, when the queue allows it
  // (WriterQueue::run_here) and this thread runs its own jobs.
  bool run_here(WriterJob& job) const;
  explicit operator bool() const { return token_ != nullptr; }
  const std::shared_ptr<WriterQueue>& queue() const;

 private:
  struct Token;
  std::shared_ptr<Token> token_;
};

// Whether the calling thread runs its own writer jobs when the writer is
// idle, instead of handing them over and sleeping until the answer comes
// back: set by threads that wait for their jobs anyway and are free to do
// the work (the task pool's threads, which run the window's commands).
void run_own_writer_jobs(bool on);
bool runs_own_writer_jobs();

}  // namespace pelvaro::db
