#include "db/writer_queue.hpp"

#include "db/one_shot.hpp"

#include <utility>

namespace pelvaro::db {

WriterQueue::Pushed WriterQueue::push(WriterJob job, int sender_core) {
  std::unique_lock lock(mu_);
  if (receiver_closed_) return Pushed::Dropped;
  if (jobs_.size() >= capacity_ || waiting_ > 0) {
    const std::uint64_t ticket = next_ticket_++;
    ++waiting_;
    not_full_.wait(lock, [&] {
      return receiver_closed_ || (ticket == admit_ticket_ && jobs_.size() < capacity_);
    });
    --waiting_;
    if (ticket == admit_ticket_) ++admit_ticket_;
    not_full_.notify_all();
    if (receiver_closed_) return Pushed::Dropped;
  }
  jobs_.push_back(std::move(job));
  has_jobs_.store(true, std::memory_order_release);
  // Only a sleeping receiver is moved: one at work stays where its caches are.
  Pushed pushed = Pushed::Queued;
  if (sender_core >= 0 && receiver_asleep_ && receiver_cores_ && receiver_cores_->holds(sender_core) &&
      platform::keep_thread_on(receiver_thread_, sender_core)) {
    receiver_moved_ = true;
    pushed = Pushed::Here;
  }
  not_empty_.notify_one();
  return pushed;
}

std::optional<WriterJob> WriterQueue::pop() {
  // The next job usually comes soon after the last one (a command sends its
  // write right after its reads): the writer looks for a while before it
  // sleeps, instead of paying for a wake-up on every job.
  // Not when the last job's sender waits on this very core for its reply:
  // the look would only keep it from running.
  if (!last_job_here_) (void)spin_until(has_jobs_);
  std::unique_lock lock(mu_);
  while (jobs_.empty() && senders_ != 0) {
    receiver_asleep_ = true;
    not_empty_.wait(lock);
  }
  receiver_asleep_ = false;
  const bool moved = std::exchange(receiver_moved_, false);
  last_job_here_ = moved;
  std::optional<WriterJob> job;
  if (!jobs_.empty()) {
    job = std::move(jobs_.front());
    jobs_.pop_front();
    has_jobs_.store(!jobs_.empty(), std::memory_order_release);
    not_full_.notify_all();
  }
  lock.unlock();
  // Held on a sender's core for the wake-up only: the job runs where the
  // system puts it, and its reply wakes the sender on the core it holds.
  if (moved) (void)receiver_cores_->apply_to(0);
  return job;
}

void WriterQueue::attach_receiver() {
  std::lock_guard lock(mu_);
  receiver_thread_ = platform::current_thread_id();
  receiver_cores_ = platform::CoreSet::of_this_thread();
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
    dropped.swap(jobs_);
    has_jobs_.store(false, std::memory_order_release);
  }
  not_full_.notify_all();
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

struct WriterSender::Token {
  explicit Token(std::shared_ptr<WriterQueue> q) : queue(std::move(q)) { queue->add_sender(); }
  ~Token() { queue->remove_sender(); }
  std::shared_ptr<WriterQueue> queue;
};

WriterSender::WriterSender(std::shared_ptr<WriterQueue> queue) : token_(std::make_shared<Token>(std::move(queue))) {}

WriterQueue::Pushed WriterSender::send(WriterJob job, int sender_core) const {
  if (!token_) return WriterQueue::Pushed::Dropped;
  return token_->queue->push(std::move(job), sender_core);
}

const std::shared_ptr<WriterQueue>& WriterSender::queue() const {
  static const std::shared_ptr<WriterQueue> none;
  return token_ ? token_->queue : none;
}

}  // namespace pelvaro::db
