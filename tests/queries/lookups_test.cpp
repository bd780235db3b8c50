/*
 * Checks the small lookups that commands use to decide whether a row exists, is in use or holds
 * stock. They run on one connection over a seeded catalog, and their differing result types are
 * turned into text so that one table can hold them. Later tests change flags or drop tables to
 * separate a missing row, which may be replaced by a default, from a real failure, which may not.
 */
#include <gtest/gtest.h>

#include "queries/catalog_lookups.hpp"
#include "queries/inventory_lookups.hpp"
#include "queries/runner.hpp"
#include "support/catalog_seed.hpp"
#include "support/db_fixture.hpp"

namespace pelvaro::queries {
namespace {

// Gives an error the prefix "error: " and an empty optional the word none, so failure, absence and
// value remain distinct in a plain string comparison. Numbers go through fmt, which is why a
// quantity of 4 reads "4".
template <class T>
std::string outcome(const db::DbResult<T>& r) {
  if (!r) return "error: " + r.error().message;
  // The branches have to be chosen at compile time, because **r is valid only for the optional
  // type and would not compile for bool.
  if constexpr (std::is_same_v<T, bool>) return *r ? "true" : "false";
  else if constexpr (std::is_same_v<T, std::string>) return *r;
  else if constexpr (std::is_same_v<T, std::optional<std::string>>) return *r ? **r : "none";
  else return fmt::format("{}", *r);
}

class LookupsTest : public test::DbFixture {
 protected:
  // The base class comes first, as both the inspection connection and the inserts need its
  // database.
  void SetUp() override {
    DbFixture::SetUp();
    conn_ = inspect();
    // The rows are chosen to be near misses. The only stock of p-2 belongs to a variant, wh-02 has
    // a stock row holding 0, and the movements include a reconciliation that sums must leave out.
    exec(test::product_sql({.id = "p-1", .code = "STK-1", .name = "Tişört"}) +
         test::product_sql({.id = "p-2", .code = "STK-2", .name = "Kazak", .is_active = "0"}) +
         test::stock_sql("ws-1", "wh-01", "p-1", "4") + test::stock_sql("ws-2", "wh-02", "p-1", "0") +
         test::stock_sql("ws-3", "wh-01", "p-2", "3.5", 1, "'var-x'") +
         test::model_sql({.id = "tm-1", .model_code = "M-1", .name = "Ceket"}) +
         test::variant_sql({.id = "v-1", .template_id = "tm-1", .sku = "M-1-S", .stock_quantity = 0}) +
         "INSERT INTO stock_movements (id, variant_id, delta, reason, reference_id, created_at) VALUES "
         "('m1', 'v-1', 5, 'INBOUND', NULL, 100), ('m2', 'v-1', -2, 'SALE', 'sale-1', 200),"
         "('m3', 'v-1', 40, 'COUNT_DIFF', 'SERVER_RECONCILIATION', 300), ('m4', 'v-1', 9, 'INBOUND', NULL, 50);");
  }
  db::Connection conn_;
};

TEST_F(LookupsTest, AnswersOnTheSeededCatalog) {
  // Movements count only when later than the given time. Since 100, m1 at exactly 100 is out and
  // so is the reconciliation m3, which leaves -2. Since 0, the sum is 5 - 2 + 9 = 12. Product
  // stock reads only product-level rows, so p-2 has 0 in wh-01 despite the variant's 3.5, while
  // warehouse_has_stock needs a quantity other than 0.
  struct Case {
    const char* what;
    std::string got, expected;
  } cases[] = {
      {"unit exists", outcome(unit_exists(conn_, "unit-kg")), "true"},
      {"unit missing", outcome(unit_exists(conn_, "unit-ton")), "false"},
      {"category", outcome(category_exists(conn_, "cat-gida")), "true"},
      {"id taken", outcome(product_exists(conn_, "p-1")), "true"},
      {"id free", outcome(product_exists(conn_, "p-9")), "false"},
      {"code of another", outcome(code_held_by_other(conn_, "STK-1", "p-2")), "true"},
      {"own code", outcome(code_held_by_other(conn_, "STK-1", "p-1")), "false"},
      {"default warehouse", outcome(default_warehouse_id(conn_)), "wh-01"},
      {"product-level stock row", outcome(product_stock_row_exists(conn_, "wh-01", "p-1")), "true"},
      {"variant rows do not count", outcome(product_stock_row_exists(conn_, "wh-01", "p-2")), "false"},
      {"never invoiced", outcome(product_invoiced(conn_, "p-1")), "false"},
      {"never sold", outcome(product_sold(conn_, "p-1")), "false"},
      {"wh-01 is default", outcome(warehouse_is_default(conn_, "wh-01")), "true"},
      {"unknown is not default", outcome(or_default(warehouse_is_default(conn_, "wh-99"), false)), "false"},
      {"unknown warehouse", outcome(warehouse_is_default(conn_, "wh-99")), "error: Query returned no rows"},
      {"zero stock is no stock", outcome(warehouse_has_stock(conn_, "wh-02")), "false"},
      {"stock", outcome(warehouse_has_stock(conn_, "wh-01")), "true"},
      {"count: product", outcome(product_exists(conn_, "p-2")), "true"},
      {"integer quantity as real", outcome(product_stock_in_warehouse(conn_, "wh-01", "p-1")), "4"},
      {"no stock row is 0", outcome(product_stock_in_warehouse(conn_, "wh-03", "p-1")), "0"},
      {"variant rows are not summed", outcome(product_stock_in_warehouse(conn_, "wh-01", "p-2")), "0"},
      {"active", outcome(warehouse_is_active(conn_, "wh-03")), "true"},
      {"unknown inactive", outcome(warehouse_is_active(conn_, "wh-99")), "false"},
      {"variant stock", outcome(variant_stock(conn_, "v-1")), "0"},
      {"unknown variant", outcome(variant_stock(conn_, "v-9")), "error: Varyant bulunamadı: v-9"},
      {"after the snapshot", outcome(variant_movements_since(conn_, "v-1", 100)), "-2"},
      {"all but reconciliation", outcome(variant_movements_since(conn_, "v-1", 0)), "12"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

  // The outer result tells whether the query worked, the inner optional whether some product has
  // the code. An inactive product still holds its code, so STK-2 is found on p-2.
  auto holder = product_holding_code(conn_, "STK-2");
  ASSERT_TRUE(holder && *holder);
  EXPECT_EQ((*holder)->id, "p-2");
  EXPECT_EQ((*holder)->is_active, 0);
  auto free_code = product_holding_code(conn_, "STK-3");
  ASSERT_TRUE(free_code);
  // A free code is a successful read with an empty optional, not an error.
  EXPECT_FALSE(*free_code);
}

TEST_F(LookupsTest, DefaultWarehouseFallsBackOnlyWhenNoRowIsFlagged) {
  // Moves the flag to wh-03, so the answer must follow the flag and cannot come from the fallback
  // id.
  exec("UPDATE warehouses SET is_default = 1 WHERE id = 'wh-03'; UPDATE warehouses SET is_default = 0 WHERE id = 'wh-01'");
  EXPECT_EQ(outcome(or_default(default_warehouse_id(conn_), kFallbackWarehouseId)), "wh-03");
  // A flagged warehouse must also be active. With wh-03 switched off no row qualifies, and wh-01
  // is returned although its own flag is 0.
  exec("UPDATE warehouses SET is_active = 0 WHERE id = 'wh-03'");
  EXPECT_EQ(outcome(or_default(default_warehouse_id(conn_), kFallbackWarehouseId)), "wh-01");
  // The flag is compared with 1, so 2 does not make a default.
  exec("UPDATE warehouses SET is_default = 2 WHERE id = 'wh-02'");
  EXPECT_EQ(outcome(warehouse_is_default(conn_, "wh-02")), "false");
}

// A read that fails for another reason than a missing row must not turn into
// the default a job would then act on (delete a warehouse, write to "wh-01").
TEST_F(LookupsTest, RealFailuresAreNotHiddenBehindDefaults) {
  // SQLite keeps text it cannot convert to a number, so the flag now has the wrong type. That must
  // surface as an error and not as false.
  exec("UPDATE warehouses SET is_default = 'yes' WHERE id = 'wh-02'");
  EXPECT_EQ(outcome(warehouse_is_default(conn_, "wh-02")),
            "error: Invalid column type Text at index: 0, name: is_default");
  // With foreign keys on, dropping a table that others refer to could be refused.
  exec("PRAGMA foreign_keys = OFF; DROP TABLE warehouse_stocks; DROP TABLE invoice_items;");
  EXPECT_EQ(outcome(warehouse_has_stock(conn_, "wh-02")), "error: no such table: warehouse_stocks");
  EXPECT_EQ(outcome(product_stock_in_warehouse(conn_, "wh-01", "p-1")), "error: no such table: warehouse_stocks");
  EXPECT_EQ(outcome(product_invoiced(conn_, "p-1")), "error: no such table: invoice_items");
  exec("PRAGMA foreign_keys = OFF; DROP TABLE invoices; DROP TABLE stock_transfers; DROP TABLE stock_counts; "
       "DROP TABLE warehouses;");
  // or_default replaces the result only when the row is missing; an error about the table passes
  // through it unchanged.
  EXPECT_EQ(outcome(or_default(default_warehouse_id(conn_), kFallbackWarehouseId)), "error: no such table: warehouses");
}

}  // namespace
}  // namespace pelvaro::queries
