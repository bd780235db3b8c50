/*
 * Tests how a warehouse stock row gets its id and is inserted, with a scripted id source in place
 * of a random one. The fixture occupies one id and one warehouse/product pair, so a test can
 * provoke either kind of clash: a taken id leads to another draw, while a taken pair is an error
 * at once. The remaining tests cover the id formats and the drawing helper on its own.
 */
#include "inventory/stock_row_insert.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "db/fresh_id.hpp"
#include "support/db_fixture.hpp"

namespace pelvaro::inventory {
namespace {

// The row 'ws-taken' serves both clashes: its id is used up, and so is the pair wh-01 and p-a. The
// pair wh-01 and p-b stays free.
class StockRowInsertTest : public test::DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    exec(R"sql(
      INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('p-a', 'A', 'Gömlek', 'unit-adet', 0);
      INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('p-b', 'B', 'Pantolon', 'unit-adet', 0);
      INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at)
        VALUES ('ws-taken', 'wh-01', 'p-a', NULL, 8, 0);
    )sql");
  }
  // Runs the insert on the writer with ids handed out from `ids` in turn
  // (the last one again once they run out); answers the id or the error.
  db::DbResult<std::string> insert(NewStockRow row, std::vector<std::string> ids, int* draws = nullptr) {
    // The generator captures locals by reference, which holds because it is used within this write
    // call.
    return state().write([&](db::Connection& c) {
      std::size_t next = 0;
      return insert_stock_row(c, row, [&] {
        if (draws) ++*draws;
        // `ids` must not be empty: size() - 1 would wrap around and the index would run past the
        // end.
        const std::string id = ids[std::min(next, ids.size() - 1)];
        ++next;
        return id;
      });
    });
  }
};

TEST_F(StockRowInsertTest, ATakenIdIsDrawnAgainAndTheRowIsWritten) {
  int draws = 0;
  // Two draws meet the taken id and the third is free, hence 3 draws.
  auto r = insert({"wh-01", "p-b", 5.0, 42}, {"ws-taken", "ws-taken", "ws-fresh"}, &draws);
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(*r, "ws-fresh");
  EXPECT_EQ(draws, 3);
  EXPECT_EQ(query_text("SELECT product_id || ':' || quantity || ':' || updated_at || ':' || "
                       "COALESCE(variant_id, 'null') FROM warehouse_stocks WHERE id = 'ws-fresh'"),
            "p-b:5.0:42:null");
  // The row that held the id is untouched.
  EXPECT_EQ(query_text("SELECT product_id || ':' || quantity FROM warehouse_stocks WHERE id = 'ws-taken'"), "p-a:8.0");
}

TEST_F(StockRowInsertTest, TheOneRowPerWarehouseAndProductRuleStillFails) {
  int draws = 0;
  // The id is free but the pair is not. One draw shows that the unique error is not mistaken for a
  // taken id and retried.
  auto r = insert({"wh-01", "p-a", 1.0, 42}, {"ws-other"}, &draws);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is_unique()) << r.error().display();
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(query_int("SELECT count(*) FROM warehouse_stocks"), 1);
}

TEST_F(StockRowInsertTest, AGeneratorThatOnlyMeetsTakenIdsEndsWithAnError) {
  int draws = 0;
  // The single id repeats on each draw, so the attempts must stop at kFreshIdDraws instead of
  // looping forever.
  auto r = insert({"wh-01", "p-b", 1.0, 42}, {"ws-taken"}, &draws);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, db::DbErrorKind::Internal);
  EXPECT_EQ(draws, db::kFreshIdDraws);
  EXPECT_EQ(query_int("SELECT count(*) FROM warehouse_stocks"), 1);
}

TEST_F(StockRowInsertTest, TheTimedFormCarriesTheSecondsOfTheRow) {
  auto r = state().write([](db::Connection& c) { return insert_timed_stock_row(c, {"wh-02", "p-a", 2.5, 1700000000}); });
  ASSERT_TRUE(r) << r.error().display();
  // The seconds in the id are the 1700000000 given as the row's time, not the clock's.
  EXPECT_TRUE(std::regex_match(*r, std::regex("ws-1700000000-[0-9a-f]{8}"))) << *r;
  // The untimed id is "ws-" and a version 4 UUID: the third group starts with 4 and the fourth
  // with 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(random_stock_row_id(), std::regex("ws-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
}

TEST(DrawUntaken, DrawsUntilFreeAndPassesAFailedCheckOn) {
  int calls = 0;
  // The check answers true for a taken id. id-1 and id-2 are therefore refused and id-3 is kept.
  auto free_id = db::draw_untaken([&] { return "id-" + std::to_string(++calls); },
                                  [](const std::string& id) -> db::DbResult<bool> { return id != "id-3"; });
  ASSERT_TRUE(free_id);
  EXPECT_EQ(*free_id, "id-3");
  // An error from the check ends the drawing and reaches the caller with its message unchanged.
  auto failed = db::draw_untaken([] { return std::string("x"); }, [](const std::string&) -> db::DbResult<bool> {
    return std::unexpected(db::DbError::sqlite("disk I/O error"));
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "disk I/O error");
}

}  // namespace
}  // namespace pelvaro::inventory
