#pragma once
// The searches typed into a page (the till's name search, the inventory's
// search box) on the read pool. At most all but one of the pool's
// connections serve them at once, so that a scan at the till always finds a
// reader; and a search stops as soon as a later one of its kind, for another
// text, has begun: the page has moved on and drops its answer anyway.
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "db/connection.hpp"

namespace pelvaro::db {

enum class SearchKind : std::size_t { Till = 0, Inventory = 1 };

class SearchLanes : public std::enable_shared_from_this<SearchLanes> {
 public:
  // One search under way: it holds a lane until dropped.
  class Ticket {
   public:
    Ticket(Ticket&& other) noexcept;
    Ticket& operator=(Ticket&&) = delete;
    Ticket(const Ticket&) = delete;
    ~Ticket();
    // Whether a search of its kind for another text began after it.
    [[nodiscard]] bool superseded() const;

   private:
    friend class SearchLanes;
    Ticket(std::shared_ptr<SearchLanes> lanes, SearchKind kind, std::uint64_t generation)
        : lanes_(std::move(lanes)), kind_(kind), generation_(generation) {}
    std::shared_ptr<SearchLanes> lanes_;
    SearchKind kind_;
    std::uint64_t generation_;
  };

  // Stops the statements of `conn` once the ticket is superseded (a progress
  // handler, every thousand steps), until dropped.
  class Watch {
   public:
    Watch(Connection& conn, const Ticket& ticket);
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    ~Watch();
    [[nodiscard]] bool fired() const { return fired_; }

   private:
    static int check(void* self);
    Connection& conn_;
    const Ticket& ticket_;
    bool fired_ = false;
  };

  // The program's lanes (one read pool per program).
  static SearchLanes& shared();

  // A lane for a search of `kind` for `text` (the whole of what it asks),
  // waiting while `lanes` searches are under way; none when a search of its
  // kind for another text began while it waited.
  [[nodiscard]] std::optional<Ticket> enter(SearchKind kind, const std::string& text, std::size_t lanes);

 private:
  [[nodiscard]] bool moved_on(SearchKind kind, std::uint64_t generation) const;
  void leave();

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::size_t busy_ = 0;
  std::array<std::string, 2> texts_{};
  std::array<std::uint64_t, 2> generations_{};
};

// What a superseded search answers (the page that asked has moved on).
inline constexpr const char* kSearchSupersededText = "Arama, yenisi başladığı için durduruldu.";

}  // namespace pelvaro::db
