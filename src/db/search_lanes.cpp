/*
 * Shares a limited number of lanes among searches and stops overtaken ones. enter gives out a
 * Ticket stamped with its kind's generation, a Watch polls that ticket from inside SQLite, and
 * dropping the Ticket frees the lane and wakes the waiters.
 */
#include "db/search_lanes.hpp"

#include <sqlite3.h>

#include <utility>

namespace pelvaro::db {

SearchLanes::Ticket::Ticket(Ticket&& other) noexcept
    : lanes_(std::move(other.lanes_)), kind_(other.kind_), generation_(other.generation_) {}

SearchLanes::Ticket::~Ticket() {
  if (lanes_) lanes_->leave();
}

bool SearchLanes::Ticket::superseded() const { return lanes_ && lanes_->moved_on(kind_, generation_); }

SearchLanes::Watch::Watch(Connection& conn, const Ticket& ticket) : conn_(conn), ticket_(ticket) {
  sqlite3_progress_handler(conn_.raw(), 1000, &Watch::check, this);
}

SearchLanes::Watch::~Watch() { sqlite3_progress_handler(conn_.raw(), 0, nullptr, nullptr); }

int SearchLanes::Watch::check(void* self) {
  auto* watch = static_cast<Watch*>(self);
  if (!watch->ticket_.superseded()) return 0;
  watch->fired_ = true;
  // A nonzero return makes SQLite end the running statement with SQLITE_INTERRUPT.
  return 1;
}

SearchLanes& SearchLanes::shared() {
  static const std::shared_ptr<SearchLanes> lanes = std::make_shared<SearchLanes>();
  return *lanes;
}

std::optional<SearchLanes::Ticket> SearchLanes::enter(SearchKind kind, const std::string& text, std::size_t lanes) {
  const auto k = static_cast<std::size_t>(kind);
  std::unique_lock lock(mu_);
  // A repeated text joins the current generation, so equal searches don't supersede each other;
  // the zero test starts generation 1 even for an empty first text.
  if (texts_[k] != text || generations_[k] == 0) {
    texts_[k] = text;
    ++generations_[k];
    cv_.notify_all();  // those of its kind still waiting give up
  }
  const std::uint64_t mine = generations_[k];
  cv_.wait(lock, [&] { return busy_ < lanes || generations_[k] != mine; });
  // Checked before busy_ rises, so a superseded waiter leaves with no lane to give back.
  if (generations_[k] != mine) return std::nullopt;
  ++busy_;
  return Ticket(shared_from_this(), kind, mine);
}

bool SearchLanes::moved_on(SearchKind kind, std::uint64_t generation) const {
  std::lock_guard lock(mu_);
  return generations_[static_cast<std::size_t>(kind)] != generation;
}

void SearchLanes::leave() {
  {
    std::lock_guard lock(mu_);
    --busy_;
  }
  cv_.notify_all();
}

}  // namespace pelvaro::db
