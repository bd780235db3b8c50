/*
 * Exercises the stock of a single variant through adjustments, reconciliation with a server figure
 * and the movement history. An adjustment changes the variant's quantity and writes a movement and
 * an outbox event, and the tests compare these three to show that they agree or that nothing was
 * written. Reconciliation recomputes the quantity from a server baseline and later local
 * movements, and adds no outbox event. The last test runs adjustments from several threads on the
 * shared database.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "inventory/variant_stock.hpp"
#include "support/core_fixture.hpp"

namespace pelvaro {
namespace {

// One variant, v1, starts with 2 pieces and no movements, so a test can read the single row it
// causes without a filter.
class VariantStockTest : public test::CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    exec(R"sql(
      INSERT INTO product_templates (id, model_code, name, base_price, tax_rate, attributes, created_at)
        VALUES ('t1', 'M1', 'Gömlek', 35000, 1000, '["Renk","Beden"]', 0);
      INSERT INTO product_variants (id, template_id, sku, attribute_values, stock_quantity, created_at)
        VALUES ('v1', 't1', 'M1-K-S', '{}', 2, 0);
    )sql");
  }
};

TEST_F(VariantStockTest, AdjustmentWritesMovementAndOutboxTogether) {
  // 2 - 5 = -3: an adjustment may take the stock below zero.
  auto r = ok("record_stock_adjustment", R"({"variantId":"v1","delta":-5})");
  std::smatch m;
  // Group 1 is the movement id, group 2 the seconds inside it and group 3 created_at; the later
  // checks build on these.
  ASSERT_TRUE(std::regex_match(
      r, m, std::regex(R"re(\{"movement_id":"(mov_(\d+)_[0-9a-f]{8})","variant_id":"v1","delta":-5,"previous_stock":2,"new_stock":-3,"created_at":(\d+)\})re")))
      << r;
  const std::string movement = m[1], secs = m[2];
  // The id and created_at must carry the same second.
  EXPECT_EQ(m[3], secs);
  EXPECT_EQ(query_int("SELECT stock_quantity FROM product_variants WHERE id = 'v1'"), -3);
  EXPECT_EQ(query_text("SELECT reason || '|' || coalesce(reference_id, 'NULL') FROM stock_movements"), "ADJUSTMENT|NULL");
  // The key contains the movement id, which ties the event to its movement.
  EXPECT_EQ(query_text("SELECT idempotency_key || '|' || aggregate_type || '|' || aggregate_id || '|' || status FROM outbox_events"),
            "STOCK_MOV:" + movement + "|INVENTORY_DELTA|v1|PENDING");
  // Compared as text, so the alphabetical order of the payload's keys is part of what is checked.
  EXPECT_EQ(query_text("SELECT payload FROM outbox_events"),
            R"({"created_at":)" + secs + R"(,"delta":-5,"movement_id":")" + movement +
                R"(","reason":"ADJUSTMENT","reference_id":null,"variant_id":"v1"})");
  EXPECT_NE(query_text("SELECT event_id FROM outbox_events").rfind("evt_" + secs + "_", 0), std::string::npos);
}

TEST_F(VariantStockTest, ReasonsAndReferences) {
  // The reason is matched without regard to case but is not trimmed: "return" becomes RETURN,
  // while " RETURN" is not recognised. Unrecognised text, including MATRIX_ENTRY, is stored as
  // SALE; a null or missing reason becomes ADJUSTMENT.
  struct Case {
    const char* args;
    const char* stored;
  } cases[] = {
      {R"({"variantId":"v1","delta":0,"reason":"return"})", "RETURN|NULL"},
      {R"({"variantId":"v1","delta":0,"reason":"inbound"})", "INBOUND|NULL"},
      {R"({"variantId":"v1","delta":0,"reason":" RETURN"})", "SALE|NULL"},
      {R"({"variantId":"v1","delta":0,"reason":"MATRIX_ENTRY"})", "SALE|NULL"},
      {R"({"variantId":"v1","delta":0,"reason":null,"referenceId":""})", "ADJUSTMENT|"},
      {R"({"variantId":"v1","delta":0,"referenceId":"R-1"})", "ADJUSTMENT|R-1"},
  };
  for (const auto& c : cases) {
    // Leaves one movement per case for the unfiltered query below. A delta of 0 still records one.
    exec("DELETE FROM stock_movements");
    ok("record_stock_adjustment", c.args);
    EXPECT_EQ(query_text("SELECT reason || '|' || coalesce(reference_id, 'NULL') FROM stock_movements"), c.stored) << c.args;
  }
}

TEST_F(VariantStockTest, UnknownVariantAndOverflowWriteNothing) {
  // The trailing space is kept in the lookup and in the message, so "v1 " is not v1.
  EXPECT_EQ(fails("record_stock_adjustment", R"({"variantId":"v1 ","delta":1})"),
            "Kayıt Bulunamadı: Varyant bulunamadı: v1 ");
  // This is the largest signed 64-bit value; adding 1 would overflow.
  exec("UPDATE product_variants SET stock_quantity = 9223372036854775807");
  EXPECT_EQ(fails("record_stock_adjustment", R"({"variantId":"v1","delta":1})").rfind("Doğrulama Hatası: ", 0), 0u);
  EXPECT_EQ(query_int("SELECT (SELECT count(*) FROM stock_movements) + (SELECT count(*) FROM outbox_events)"), 0);
}

TEST_F(VariantStockTest, ReconciliationExampleAndRepeat) {
  // m2 and m3 count as pending. m1 sits exactly on the snapshot second and m5 lies before it, so
  // both are left out; m4 is later but is left out as an earlier reconciliation.
  exec(R"sql(
    UPDATE product_variants SET stock_quantity = 7;
    INSERT INTO stock_movements (id, variant_id, delta, reason, reference_id, created_at) VALUES
      ('m1', 'v1', -3, 'SALE', NULL, 1000),
      ('m2', 'v1', -2, 'SALE', NULL, 1001),
      ('m3', 'v1', 1, 'ADJUSTMENT', 'x', 1002),
      ('m4', 'v1', 50, 'ADJUSTMENT', 'SERVER_RECONCILIATION', 1003),
      ('m5', 'v1', 1, 'ADJUSTMENT', 'server_reconciliation', 900);
  )sql");
  const std::string args = R"({"variantId":"v1","serverBaseline":10,"serverSnapshotTimestamp":1000})";
  // Pending is -2 + 1 = -1, so the final stock is 10 - 1 = 9, against 7 before.
  auto first = ok("reconcile_stock_with_server", args);
  EXPECT_NE(first.find(R"("variant_id":"v1","server_baseline":10,"local_pending_deltas":-1,"previous_local_stock":7,"final_reconciled_stock":9,)"),
            std::string::npos)
      << first;
  // The correction is recorded as a movement of 9 - 7 = 2.
  EXPECT_EQ(query_text("SELECT delta || '|' || reason || '|' || reference_id FROM stock_movements WHERE id LIKE 'recon_%'"),
            "2|ADJUSTMENT|SERVER_RECONCILIATION");
  // The first run's own correction must not count as pending, or the result would be 10 - 1 + 2 =
  // 11. The stock is already 9, so no second correction is written.
  auto second = ok("reconcile_stock_with_server", args);
  EXPECT_NE(second.find(R"("final_reconciled_stock":9,)"), std::string::npos);
  EXPECT_EQ(query_int("SELECT count(*) FROM stock_movements WHERE id LIKE 'recon_%'"), 1);
  EXPECT_EQ(query_int("SELECT count(*) FROM outbox_events"), 0);
}

TEST_F(VariantStockTest, HistoryNewestFirstWithLimits) {
  // i / 2 puts the movements in pairs on one second: m22 and m23 share 11, and m24 stands alone at
  // 12.
  for (int i = 0; i < 25; ++i) {
    exec(fmt::format("INSERT INTO stock_movements (id, variant_id, delta, reason, created_at) VALUES ('m{:02}', 'v1', {}, 'SALE', {})",
                     i, i, i / 2));
  }
  auto all = ok("get_stock_history", R"({"variantId":"v1"})");
  // The entries hold no nested objects, so the number of opening braces is the number of entries.
  EXPECT_EQ(std::count(all.begin(), all.end(), '{'), 20);
  EXPECT_EQ(all.rfind(R"([{"id":"m24","variant_id":"v1","delta":24,"reason":"SALE","reference_id":null,"created_at":12},{"id":"m23")", 0), 0u) << all;
  EXPECT_EQ(ok("get_stock_history", R"({"variantId":"v1","limit":0})"), "[]");
  // A limit beyond the signed range is clamped, not read as unlimited or negative.
  auto huge = ok("get_stock_history", R"({"variantId":"v1","limit":18446744073709551615})");
  EXPECT_EQ(std::count(huge.begin(), huge.end(), '{'), 25);
  auto two = ok("get_stock_history", R"({"variantId":"v1","limit":2})");
  // The cut falls between m23 and m22, which share a second, so the order within a tie decides
  // which one is returned.
  EXPECT_NE(two.find(R"("id":"m23")"), std::string::npos);
  EXPECT_EQ(two.find(R"("id":"m22")"), std::string::npos);
  EXPECT_EQ(ok("get_stock_history", R"({"variantId":"none"})"), "[]");
}

TEST_F(VariantStockTest, ConcurrentAdjustmentsLoseNothing) {
  exec("UPDATE product_variants SET stock_quantity = 0");
  std::vector<std::thread> threads;
  // 8 threads of 200 adjustments by 1 give 1600. Two calls working from the same old quantity
  // would leave the sum short.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        auto r = inventory::record_stock_adjustment(db(), "v1", 1, std::nullopt, std::nullopt);
        // A failed ASSERT returns from the lambda alone: that thread stops, and the counts below
        // then fail too.
        ASSERT_TRUE(r) << r.error().display();
      }
    });
  }
  // Joining comes before the checks so that they see the finished work, and before the captured
  // fixture goes away.
  for (auto& th : threads) th.join();
  EXPECT_EQ(query_int("SELECT stock_quantity FROM product_variants WHERE id = 'v1'"), 1600);
  EXPECT_EQ(query_int("SELECT count(*) FROM stock_movements"), 1600);
  EXPECT_EQ(query_int("SELECT count(*) FROM outbox_events"), 1600);
}

}  // namespace
}  // namespace pelvaro
