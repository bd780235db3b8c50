#include "db/writer_queue.hpp"

#include "db/one_shot.hpp"

namespace pelvaro::db {

bool WriterQueue::push(WriterJob job) {
  std::unique_lock lock(mu_);
  if (receiver_closed_) return false;
  if (jobs_.size() >= capacity_ || waiting_ > 0) {
    const std::uint64_t ticket = next_ticket_++;
    ++waiting_;
    not_full_.wait(lock, [&] {
      return receiver_closed_ || (ticket == admit_ticket_ && jobs_.size() < capacity_);
    });
    --waiting_;
    if (ticket == admit_ticket_) ++admit_ticket_;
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
  not_empty_.wait(lock, [&] { return !jobs_.empty() || senders_ == 0; });
  if (jobs_.empty()) return std::nullopt;
  WriterJob job = std::move(jobs_.front());
  jobs_.pop_front();
  has_jobs_.store(!jobs_.empty(), std::memory_order_release);
  not_full_.notify_all();
  return job;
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

bool WriterSender::send(WriterJob job) const {
  if (!token_) return false;
  return token_->queue->push(std::move(job));
}

const std::shared_ptr<WriterQueue>& WriterSender::queue() const {
  static const std::shared_ptr<WriterQueue> none;
  return token_ ? token_->queue : none;
}

}  // namespace pelvaro::db
