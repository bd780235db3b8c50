/*
 * Serialises database jobs so that one at a time holds the running_ flag, whether it was claimed
 * through pop, run_here or run_in_turn. mu_ guards the queue state but is released while the work
 * runs, so running_, not the mutex, keeps jobs apart. Every claim must end in finished, which
 * clears the flag and wakes the next claimant; pop leaves that call to its caller. Separate
 * condition variables serve the waits for room, for a job and for a free turn.
 */
#include "db/writer_queue.hpp"

#include "db/one_shot.hpp"

namespace pelvaro::db {

bool WriterQueue::push(WriterJob job) {
  std::unique_lock lock(mu_);
  if (receiver_closed_) return false;
  // A newcomer also waits when there is room but others already wait, so it cannot overtake them.
  // With tickets 0 and 1 waiting and one slot freed, only ticket 0 passes; its exit raises
  // admit_ticket_ to 1.
  if (jobs_.size() >= capacity_ || waiting_ > 0) {
    const std::uint64_t ticket = next_ticket_++;
    ++waiting_;
    not_full_.wait(lock, [&] {
      return receiver_closed_ || (ticket == admit_ticket_ && jobs_.size() < capacity_);
    });
    --waiting_;
    if (ticket == admit_ticket_) ++admit_ticket_;
    // All waiters must wake: notify_one could pick a thread whose ticket is not next and leave the
    // right one asleep.
    not_full_.notify_all();
    if (receiver_closed_) return false;
  }
  jobs_.push_back(std::move(job));
  has_jobs_.store(true, std::memory_order_release);
  not_empty_.notify_one();
  return true;
}

std::optional<WriterJob> WriterQueue::pop() {
  // The next job usually comes soon after the last one (a command sends its
  // write right after its reads): the writer looks for a while before it
  // sleeps, instead of paying for a wake-up on every job.
  (void)spin_until(has_jobs_);
  std::unique_lock lock(mu_);
  // The spin is only a hint; this predicate, checked under the lock, decides. Jobs still queued
  // are delivered even after the last sender has gone.
  not_empty_.wait(lock, [&] { return !running_ && (!jobs_.empty() || senders_ == 0); });
  if (jobs_.empty()) return std::nullopt;
  WriterJob job = std::move(jobs_.front());
  jobs_.pop_front();
  running_ = true;
  has_jobs_.store(!jobs_.empty(), std::memory_order_release);
  not_full_.notify_all();
  return job;
}

void WriterQueue::finished() {
  std::lock_guard lock(mu_);
  running_ = false;
  // A job queued behind one that a sender ran goes to the writer thread.
  if (!jobs_.empty() || senders_ == 0) not_empty_.notify_one();
  turn_free_.notify_all();
}

bool WriterQueue::await_turn(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  // Waits up to patience for an empty queue, then the second wait settles for any gap. The lock is
  // held again on return, so run_in_turn can set running_ before another thread claims the turn.
  turn_free_.wait_until(lock, until, [&] { return receiver_closed_ || (!running_ && jobs_.empty()); });
  // Jobs kept coming: the turn between the running one and the next.
  turn_free_.wait(lock, [&] { return receiver_closed_ || !running_; });
  return !receiver_closed_;
}

bool WriterQueue::run_in_turn(const std::function<void()>& work, std::chrono::milliseconds patience) {
  {
    std::unique_lock lock(mu_);
    if (!await_turn(lock, patience)) return false;
    running_ = true;
  }
  work();
  finished();
  return true;
}

bool WriterQueue::wait_for_turn(std::chrono::milliseconds patience) {
  std::unique_lock lock(mu_);
  return await_turn(lock, patience);
}

void WriterQueue::serve_with(Runner runner) {
  std::lock_guard lock(mu_);
  runner_ = std::make_shared<Runner>(std::move(runner));
}

bool WriterQueue::run_here(WriterJob& job) {
  std::shared_ptr<Runner> runner;
  {
    std::lock_guard lock(mu_);
    if (!runner_ || receiver_closed_ || running_ || !jobs_.empty() || waiting_ > 0) return false;
    running_ = true;
    // This copy keeps the runner alive if close_receiver clears runner_ while the job runs
    // unlocked.
    runner = runner_;
  }
  (*runner)(job);
  finished();
  return true;
}

void WriterQueue::add_sender() {
  std::lock_guard lock(mu_);
  ++senders_;
}

void WriterQueue::remove_sender() {
  std::lock_guard lock(mu_);
  if (--senders_ == 0) not_empty_.notify_all();
}

void WriterQueue::close_receiver() {
  std::deque<WriterJob> dropped;
  {
    std::lock_guard lock(mu_);
    receiver_closed_ = true;
    runner_ = nullptr;
    dropped.swap(jobs_);
    has_jobs_.store(false, std::memory_order_release);
  }
  not_full_.notify_all();
  turn_free_.notify_all();
  // Dropping the jobs outside the lock closes their reply channels.
}

std::size_t WriterQueue::size() const {
  std::lock_guard lock(mu_);
  return jobs_.size();
}

std::size_t WriterQueue::waiting_senders() const {
  std::lock_guard lock(mu_);
  return waiting_;
}

// Registers one sender for as long as any WriterSender copy holds it; destroying the last one can
// let pop return none.
struct WriterSender::Token {
  explicit Token(std::shared_ptr<WriterQueue> q) : queue(std::move(q)) { queue->add_sender(); }
  ~Token() { queue->remove_sender(); }
  std::shared_ptr<WriterQueue> queue;
};

WriterSender::WriterSender(std::shared_ptr<WriterQueue> queue) : token_(std::make_shared<Token>(std::move(queue))) {}

bool WriterSender::send(WriterJob job) const {
  if (!token_) return false;
  return token_->queue->push(std::move(job));
}

bool WriterSender::run_here(WriterJob& job) const {
  return token_ && runs_own_writer_jobs() && token_->queue->run_here(job);
}

namespace {
thread_local bool t_runs_own_jobs = false;
}  // namespace

void run_own_writer_jobs(bool on) { t_runs_own_jobs = on; }
bool runs_own_writer_jobs() { return t_runs_own_jobs; }

const std::shared_ptr<WriterQueue>& WriterSender::queue() const {
  // Gives the returned reference something to refer to when the sender was default-constructed and
  // has no token.
  static const std::shared_ptr<WriterQueue> none;
  return token_ ? token_->queue : none;
}

}  // namespace pelvaro::db
