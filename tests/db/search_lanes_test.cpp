// Typed searches share the read pool: no more at once than their lanes, and
// a search stops once a later one of its kind asks for something else.
#include "db/search_lanes.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "support/temp_dir.hpp"

namespace pelvaro::db {
namespace {

using namespace std::chrono_literals;

// A statement that counts for minutes unless it is stopped.
constexpr const char* kLongCount =
    "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 2000000000) SELECT COUNT(*) FROM k";

TEST(SearchLanesTest, ASearchStopsWhenAnotherTextOfItsKindBegins) {
  test::TempDir dir;
  auto lanes = std::make_shared<SearchLanes>();
  auto conn = Connection::open(dir.file("lanes.db"));
  ASSERT_TRUE(conn);
  std::promise<void> running;
  auto first = std::async(std::launch::async, [&]() -> std::pair<bool, bool> {
    auto ticket = lanes->enter(SearchKind::Inventory, "kılıf", 3);
    if (!ticket) return {false, false};
    SearchLanes::Watch watch(*conn, *ticket);
    auto st = conn->prepare(kLongCount);
    running.set_value();
    const bool stepped = st && st->step().has_value();
    return {stepped, watch.fired()};
  });
  running.get_future().wait();
  std::this_thread::sleep_for(50ms);
  // The same text again (another page of one search) does not stop it ...
  auto same = lanes->enter(SearchKind::Inventory, "kılıf", 3);
  ASSERT_TRUE(same);
  EXPECT_FALSE(same->superseded());
  EXPECT_EQ(first.wait_for(100ms), std::future_status::timeout);
  // ... nor does a search of the other kind; another text does, at once.
  auto till = lanes->enter(SearchKind::Till, "gömlek", 3);
  ASSERT_TRUE(till);
  EXPECT_EQ(first.wait_for(100ms), std::future_status::timeout);
  auto other = lanes->enter(SearchKind::Inventory, "kemer", 3);
  ASSERT_TRUE(other);
  ASSERT_EQ(first.wait_for(5s), std::future_status::ready);
  const auto [stepped, fired] = first.get();
  EXPECT_FALSE(stepped);  // interrupted
  EXPECT_TRUE(fired);
  EXPECT_TRUE(same->superseded());
  EXPECT_FALSE(other->superseded());
  EXPECT_FALSE(till->superseded());
  // The connection serves the next statement.
  auto next = conn->prepare("SELECT 1");
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->step().value_or(false));
}

TEST(SearchLanesTest, NoMoreSearchesAtOnceThanLanesAndAWaitingOneGivesWayToALaterText) {
  auto lanes = std::make_shared<SearchLanes>();
  auto a = lanes->enter(SearchKind::Till, "ş", 2);
  auto b = lanes->enter(SearchKind::Inventory, "ş", 2);
  ASSERT_TRUE(a && b);
  // A third waits for a lane ...
  auto third = std::async(std::launch::async, [&] { return lanes->enter(SearchKind::Till, "ş", 2).has_value(); });
  EXPECT_EQ(third.wait_for(200ms), std::future_status::timeout);
  // ... and takes the one given back.
  b.reset();
  ASSERT_EQ(third.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(third.get());
  // Both lanes taken again (a, and the third's own, given back as it ended
  // above: take it once more); a waiting search whose text a later one
  // replaced gives up without a lane.
  auto c = lanes->enter(SearchKind::Inventory, "ş", 2);
  ASSERT_TRUE(c);
  auto waiting = std::async(std::launch::async, [&] { return lanes->enter(SearchKind::Till, "şa", 2).has_value(); });
  EXPECT_EQ(waiting.wait_for(200ms), std::future_status::timeout);
  auto later = std::async(std::launch::async, [&] { return lanes->enter(SearchKind::Till, "şal", 2).has_value(); });
  ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(waiting.get());
  EXPECT_TRUE(a->superseded());  // "ş" of the till is old news too
  a.reset();
  ASSERT_EQ(later.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(later.get());
}

}  // namespace
}  // namespace pelvaro::db
