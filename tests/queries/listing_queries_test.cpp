/*
 * Checks the listing reads that take a connection from the pool, together with two pure list
 * helpers. The fixture tests add rows to a seeded database and compare order, joins and error
 * texts. A separate test opens its own database to hold every pooled connection and watch the next
 * read time out.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "db/database.hpp"
#include "queries/catalog_queries.hpp"
#include "queries/inventory_queries.hpp"
#include "support/catalog_seed.hpp"
#include "support/db_fixture.hpp"

namespace pelvaro::queries {
namespace {

using namespace std::chrono_literals;

class ListingQueriesTest : public test::DbFixture {};

TEST_F(ListingQueriesTest, UnitsAndCategoriesComeInByteOrderOfName) {
  // The lower-case name is there to show byte order: g sorts after every capital, so gram follows
  // Paket. In the categories Giyim comes before Gıda, because ı is encoded in bytes above ASCII.
  exec("INSERT INTO units (id, name, code) VALUES ('unit-gram', 'gram', 'GR');"
       "INSERT INTO categories (id, name, parent_id) VALUES ('cat-aks', 'Aksesuar', 'cat-tekstil');");
  auto units = pooled_units(state());
  ASSERT_TRUE(units) << units.error().display();
  std::vector<std::string> names;
  for (const auto& u : *units) names.push_back(u.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Adet", "Kilogram", "Koli", "Litre", "Metre", "Paket", "gram"}));
  EXPECT_EQ(units->front().id, "unit-adet");
  EXPECT_EQ(units->front().code, "ADET");

  auto cats = pooled_categories(state());
  ASSERT_TRUE(cats) << cats.error().display();
  std::vector<std::string> got;
  for (const auto& c : *cats) got.push_back(c.name + "|" + c.parent_id.value_or("-"));
  EXPECT_EQ(got, (std::vector<std::string>{"Aksesuar|cat-tekstil", "Elektronik & Aksesuar|-", "Giyim & Tekstil|-",
                                           "Gıda & İçecek|-", "Hırdavat & Yapı|-"}));
}

TEST_F(ListingQueriesTest, ABlobInATextColumnFailsTheWholeListing) {
  // SQLite stores a blob unchanged in a text column. One such row turns the whole listing into an
  // error; it is neither skipped nor converted.
  exec("UPDATE units SET name = x'4b67' WHERE id = 'unit-kg'");
  auto units = pooled_units(state());
  ASSERT_FALSE(units);
  EXPECT_EQ(units.error().display(), "SQLite Veritabanı Hatası: Invalid column type Blob at index: 1, name: name");
}

TEST_F(ListingQueriesTest, ActiveWarehousesByCodeWithExactFlags) {
  auto all = pooled_active_warehouses(state());
  ASSERT_TRUE(all) << all.error().display();
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ((*all)[0].id, "wh-01");
  EXPECT_EQ((*all)[0].branch_id, "branch-01");
  EXPECT_EQ((*all)[0].code, "D-01");
  EXPECT_EQ((*all)[0].name, "Ana Depo (Merkez Depo)");
  EXPECT_TRUE((*all)[0].is_default);
  EXPECT_TRUE((*all)[0].is_active);
  EXPECT_EQ((*all)[2].id, "wh-03");

  // Only the exact value 1 counts as a set flag, so is_default = 2 reads as false.
  exec("UPDATE warehouses SET is_active = 0 WHERE id = 'wh-03'; UPDATE warehouses SET is_default = 2 WHERE id = 'wh-01'");
  auto left = pooled_active_warehouses(state());
  ASSERT_TRUE(left);
  ASSERT_EQ(left->size(), 2u);
  EXPECT_FALSE((*left)[0].is_default);
}

TEST_F(ListingQueriesTest, WarehouseStocksJoinTheirRowsAndKeepTheIdAsGiven) {
  // Each row tests one rule of the join. The inactive p-b is still listed, ws-4 belongs to another
  // warehouse, and ws-5 drops out because its product names a unit that does not exist. Foreign
  // keys are turned off so that this broken unit_id can be written.
  exec(test::product_sql({.id = "p-b", .code = "B", .name = "Bere", .is_active = "0"}) +
       test::product_sql({.id = "p-a", .code = "A", .name = "Atkı"}) +
       test::product_sql({.id = "p-u", .code = "U", .name = "Ayakkabı"}) +
       test::stock_sql("ws-1", "wh-01", "p-b", "2.5") + test::stock_sql("ws-2", "wh-01", "p-a", "4") +
       test::stock_sql("ws-3", "wh-01", "p-a", "1", 1, "'var-1'") + test::stock_sql("ws-4", "wh-02", "p-a", "9") +
       test::stock_sql("ws-5", "wh-01", "p-u", "3") +
       "PRAGMA foreign_keys = OFF; UPDATE products SET unit_id = 'unit-yok' WHERE id = 'p-u';");
  auto rows = pooled_warehouse_stocks(state(), "wh-01");
  ASSERT_TRUE(rows) << rows.error().display();
  std::vector<std::string> got;
  for (const auto& r : *rows)
    got.push_back(fmt::format("{} {} {} {} {} {} {} {}", r.id, r.warehouse_id, r.warehouse_name.value_or("-"),
                              r.product_id, r.product_code, r.product_name, r.quantity, r.unit_code));
  ASSERT_EQ(got.size(), 3u);
  // Atkı's two rows (product-level and variant) in either order, then Bere.
  EXPECT_TRUE(got[0].rfind("ws-2 wh-01", 0) == 0 || got[0].rfind("ws-3 wh-01", 0) == 0) << got[0];
  EXPECT_EQ(got[2], "ws-1 wh-01 Ana Depo (Merkez Depo) p-b B Bere 2.5 ADET");

  // The id is not trimmed, so a trailing space matches no warehouse. Like a warehouse without
  // stock, that gives an empty list and not an error.
  for (const char* id : {"wh-01 ", "wh-03"}) {
    auto none = pooled_warehouse_stocks(state(), id);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty()) << id;
  }
}

TEST_F(ListingQueriesTest, VariantStockReadsTheVariantStoreOnly) {
  exec(test::model_sql({.id = "tm", .model_code = "M", .name = "Ceket"}) +
       test::variant_sql({.id = "v-0", .template_id = "tm", .sku = "S0", .stock_quantity = 0}) +
       test::variant_sql({.id = "v-5", .template_id = "tm", .sku = "S5", .stock_quantity = -5}));
  EXPECT_EQ(pooled_variant_stock(state(), "v-0").value_or(99), 0);
  EXPECT_EQ(pooled_variant_stock(state(), "v-5").value_or(99), -5);
  auto missing = pooled_variant_stock(state(), "v-9");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, db::DbErrorKind::NotFound);
  EXPECT_EQ(missing.error().display(), "Kayıt Bulunamadı: Varyant bulunamadı: v-9");
}

TEST(ListingPoolTest, AFifthReadTimesOutWhileFourAreHeldThenFourRunTogether) {
  // Declared before the database, so the directory is removed only after the database object is
  // gone.
  test::TempDir dir;
  db::OpenOptions options;
  // Keeps the wait of the fifth read short, as it has to run into this timeout.
  options.pool.connection_timeout = 300ms;
  auto db = db::open_database(dir.file("p.db"), options);
  ASSERT_TRUE(db) << db.error().display();
  {
    // Holding the connections keeps the pool empty. They go back when the block ends, and the
    // readers below depend on that.
    std::vector<db::PooledConnection> held;
    for (int i = 0; i < 4; ++i) {
      auto c = db->state.read();
      ASSERT_TRUE(c) << c.error().display();
      held.push_back(std::move(*c));
    }
    auto fifth = pooled_units(db->state);
    ASSERT_FALSE(fifth);
    EXPECT_EQ(fifth.error().display(), "Bağlantı Havuzu Hatası: timed out waiting for connection");
  }
  std::vector<std::future<std::size_t>> readers;
  for (int i = 0; i < 4; ++i)
    readers.push_back(std::async(std::launch::async, [&] {
      // A failed read counts as 0 units, so the comparison with the six seeded units catches it.
      auto units = pooled_units(db->state);
      return units ? units->size() : 0u;
    }));
  for (auto& r : readers) EXPECT_EQ(r.get(), 6u);
  // By now get() has waited for each reader, so none of them is still using the state.
  db->close();
}

TEST(ListFunctionsTest, TrimmedBarcodesAndMatrixValues) {
  // Blank entries are dropped, a no-break space counting as blank, while duplicates and the given
  // order are kept.
  EXPECT_EQ(collect_trimmed_barcodes({" 869001 ", "", "\u00a0\t", "869001", "x"}),
            (std::vector<std::string>{"869001", "869001", "x"}));
  EXPECT_TRUE(collect_trimmed_barcodes({}).empty());
  // Values sort by bytes and not by garment size, so L comes before S, and Ş follows XL because
  // its first byte is above ASCII.
  EXPECT_EQ(collect_matrix_values({"S", "M", "XL", "Ş", "L"}),
            (std::vector<std::string>{"L", "M", "S", "XL", "Ş"}));
}

}  // namespace
}  // namespace pelvaro::queries
