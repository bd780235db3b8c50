/*
 * Tests the stored draft cart by writing through the state's writer and reading back through a
 * pooled load, so both sides go through the same database. Saves replace the whole draft, a failed
 * save leaves the earlier one in place, and a draft without lines loads as none. Some tests query
 * or edit the tables directly, to check what a load does not return or to plant values that a save
 * would not write. The last test runs saves and loads at the same time to show that a load sees
 * one save as a unit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "sales/draft_cart.hpp"
#include "support/db_fixture.hpp"

namespace pelvaro::sales {
namespace {

using test::DbFixture;

// Whole seconds since the epoch, the unit in which updated_at is compared.
std::int64_t now_s() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The id goes into four fields, so it is copied rather than moved. Different ids give lines that
// differ in every text field; the tax rate stays 2000 and the line discount 0.
CartLineInput line(std::string id, std::int64_t price = 1000, std::int64_t qty = 1) {
  return {id, "var-" + id, "SKU-" + id, "Gömlek " + id, price, qty, 2000, 0};
}

class DraftCartTest : public DbFixture {
 protected:
  // The lines are moved into the callback, which therefore owns them while the writer runs it.
  db::DbResult<void> save(std::vector<CartLineInput> lines, std::int64_t discount) {
    return state().write([lines = std::move(lines), discount](db::Connection& c) { return write_draft_cart(c, lines, discount); });
  }
  db::DbResult<void> clear() {
    return state().write([](db::Connection& c) { return wipe_draft_cart(c); });
  }
  // A failed read and a missing draft both come back as nullopt; the expectation tells them apart
  // by failing the test on an error.
  std::optional<DraftCart> load() {
    auto d = pooled_draft_cart(state());
    EXPECT_TRUE(d) << d.error().display();
    return d ? *d : std::nullopt;
  }
};

TEST_F(DraftCartTest, SaveThenLoadKeepsOrderDiscountAndTime) {
  // The time is taken on both sides of the save. Both bounds are inclusive, because a save within
  // one second gives three equal values.
  const auto before = now_s();
  auto l2 = line("L2", -5, 0);  // stored as sent: nothing is validated here
  l2.line_discount = 7;
  ASSERT_TRUE(save({line("L1"), l2, line("L3", 333, 3)}, -100));
  const auto after = now_s();

  auto d = load();
  ASSERT_TRUE(d);
  ASSERT_EQ(d->items.size(), 3u);
  EXPECT_EQ(d->items[0].line_id, "L1");
  EXPECT_EQ(d->items[1].line_id, "L2");
  EXPECT_EQ(d->items[1].unit_price, -5);
  EXPECT_EQ(d->items[1].quantity, 0);
  EXPECT_EQ(d->items[1].line_discount, 7);
  EXPECT_EQ(d->items[2].product_name, "Gömlek L3");
  EXPECT_EQ(d->items[2].sku, "SKU-L3");
  EXPECT_EQ(d->items[2].variant_id, "var-L3");
  EXPECT_EQ(d->items[2].unit_price, 333);
  EXPECT_EQ(d->items[2].quantity, 3);
  EXPECT_EQ(d->items[2].tax_rate, 2000);
  EXPECT_EQ(d->global_discount, -100);
  EXPECT_GE(d->updated_at, before);
  EXPECT_LE(d->updated_at, after);
  // Read in line_id order, L1, L2 and L3 must hold 0, 1 and 2, so positions count from zero in the
  // order sent.
  EXPECT_EQ(query_text("SELECT group_concat(sort_order, ',') FROM (SELECT sort_order FROM draft_cart_items ORDER BY line_id)"), "0,1,2");
  EXPECT_EQ(query_text("SELECT value FROM draft_cart_meta WHERE key = 'global_discount'"), "-100");
  EXPECT_EQ(query_int("SELECT COUNT(DISTINCT created_at) FROM draft_cart_items"), 1);

  // A second save replaces the whole draft.
  ASSERT_TRUE(save({line("N1")}, 0));
  d = load();
  ASSERT_TRUE(d);
  ASSERT_EQ(d->items.size(), 1u);
  EXPECT_EQ(d->items[0].line_id, "N1");
  EXPECT_EQ(d->global_discount, 0);
}

TEST_F(DraftCartTest, FailingSaveKeepsThePreviousDraft) {
  ASSERT_TRUE(save({line("A"), line("B")}, 250));
  // The repeated line_id breaks a unique key. By then the old draft must not be lost: A, B and the
  // discount 250 have to survive together, with nothing of 999 left.
  auto r = save({line("X"), line("X")}, 999);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "SQLite Veritabanı Hatası: Bu kimlik ya da numara başka bir kayıtta zaten kullanılıyor (draft_cart_items.line_id). Farklı bir değerle yeniden deneyin.");
  auto d = load();
  ASSERT_TRUE(d);
  ASSERT_EQ(d->items.size(), 2u);
  EXPECT_EQ(d->items[0].line_id, "A");
  EXPECT_EQ(d->items[1].line_id, "B");
  EXPECT_EQ(d->global_discount, 250);
}

TEST_F(DraftCartTest, EmptySaveAndClearLoadAsNone) {
  EXPECT_FALSE(load());  // fresh database: tables, no rows
  // The discount is stored even without lines, yet the load still answers none: the lines decide
  // whether there is a draft.
  ASSERT_TRUE(save({}, 500));
  EXPECT_FALSE(load());
  EXPECT_EQ(query_text("SELECT value FROM draft_cart_meta WHERE key = 'global_discount'"), "500");

  ASSERT_TRUE(save({line("A")}, 500));
  // A key the save does not write shows that clearing empties the whole meta table, not just the
  // discount.
  exec("INSERT INTO draft_cart_meta (key, value, updated_at) VALUES ('other', 'x', 0)");
  ASSERT_TRUE(clear());
  EXPECT_FALSE(load());
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM draft_cart_meta"), 0);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM draft_cart_items"), 0);
}

TEST_F(DraftCartTest, StoredDiscountTexts) {
  ASSERT_TRUE(save({line("A")}, 1));
  struct Case { const char* sql_value; std::int64_t expect; };
  // One leading sign followed by digits is read as a number; a space, a point, a second sign or a
  // blob gives 0. A value one past either the largest integer gives 0 too, not the nearest limit.
  const Case cases[] = {
      {"'2500'", 2500}, {"'+250'", 250}, {"'-300'", -300}, {"'abc'", 0}, {"'+'", 0}, {"'-'", 0}, {"''", 0},
      {"' 2500'", 0}, {"'25.00'", 0}, {"'+-5'", 0}, {"'9223372036854775807'", INT64_MAX},
      {"'9223372036854775808'", 0}, {"'-9223372036854775808'", INT64_MIN}, {"x'3235'", 0},
  };
  for (const auto& c : cases) {
    exec(std::string("UPDATE draft_cart_meta SET value = ") + c.sql_value + " WHERE key = 'global_discount'");
    auto d = load();
    ASSERT_TRUE(d) << c.sql_value;
    EXPECT_EQ(d->global_discount, c.expect) << c.sql_value;
  }
  // With the meta rows gone the lines still make a draft, and its discount falls back to 0.
  exec("DELETE FROM draft_cart_meta");
  auto d = load();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->global_discount, 0);
}

// Saves alternate between two drafts while loads run beside them: every load
// sees the lines and the discount of one and the same save.
TEST_F(DraftCartTest, LoadNeverMixesTwoSaves) {
  std::atomic<bool> done{false};
  std::thread saver([&] {
    for (int i = 0; i < 150; ++i) {
      // Even rounds save three lines with discount 3, odd rounds one line with discount 1. Line
      // count and discount are therefore equal in each save, and a mixed load would show 3 against
      // 1.
      const bool big = i % 2 == 0;
      std::vector<CartLineInput> lines = big ? std::vector{line("B1"), line("B2"), line("B3")} : std::vector{line("S1")};
      ASSERT_TRUE(save(std::move(lines), big ? 3 : 1));
    }
    done = true;
  });
  int loads = 0;
  // At least 20 loads are made even when the saver finishes early; loads that find no draft count
  // too.
  while (!done || loads < 20) {
    auto d = load();
    ++loads;
    // Before the first save commits there is no draft to compare.
    if (!d) continue;
    EXPECT_EQ(static_cast<std::int64_t>(d->items.size()), d->global_discount);
  }
  saver.join();
}

}  // namespace
}  // namespace pelvaro::sales
