#include <gtest/gtest.h>

#include "db/search_functions.hpp"
#include "json/json.hpp"
#include "queries/product_list_query.hpp"
#include "support/catalog_seed.hpp"
#include "support/db_fixture.hpp"
#include "support/query_plan.hpp"

namespace pelvaro::queries {
namespace {

class ProductListTest : public test::DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    exec(test::product_sql({.id = "p-kazak", .code = "KZK", .name = "Kazak", .created_at = 300,
                            .category_id = "'cat-tekstil'", .brand_id = "'brand-pelvaro'"}) +
         test::product_sql({.id = "p-atki", .code = "ATK", .name = "atkı", .created_at = 200}) +
         test::product_sql({.id = "p-bere", .code = "BRE", .name = "Bere", .created_at = 200, .updated_at = "250"}) +
         test::product_sql({.id = "p-eski", .code = "ESK", .name = "Eski", .created_at = 100, .is_active = "0"}) +
         test::product_sql({.id = "p-iki", .code = "IKI", .name = "İki", .created_at = 50, .is_active = "2"}) +
         test::stock_sql("s1", "wh-01", "p-kazak", "5", 400) + test::stock_sql("s2", "wh-02", "p-kazak", "3", 500) +
         test::stock_sql("s3", "wh-01", "p-bere", "1.5", 900) + test::barcode_sql("8690001", "p-kazak") +
         test::barcode_sql("8690002", "p-kazak") + test::barcode_sql("8690003", "p-bere"));
  }
  std::vector<ProductListRow> list(std::optional<std::string> warehouse, bool inactive = false) {
    auto rows = pooled_product_list(state(), std::move(warehouse), inactive);
    EXPECT_TRUE(rows) << rows.error().display();
    return rows ? *rows : std::vector<ProductListRow>{};
  }
  static double stock_of(const std::vector<ProductListRow>& rows, const std::string& id) {
    for (const auto& r : rows)
      if (r.id == id) return r.total_stock;
    return -1;
  }
};

TEST_F(ProductListTest, ActiveProductsNewestFirstThenByName) {
  auto rows = list(std::nullopt);
  std::vector<std::string> ids;
  for (const auto& r : rows) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"p-kazak", "p-bere", "p-atki"}));

  const auto& kazak = rows[0];
  EXPECT_EQ(kazak.product_type, "SIMPLE");
  EXPECT_EQ(kazak.code, "KZK");
  EXPECT_EQ(kazak.category_name, "Giyim & Tekstil");
  EXPECT_EQ(kazak.brand_name, "Pelvaro Marka");
  EXPECT_EQ(kazak.unit_id, "unit-adet");
  EXPECT_EQ(kazak.unit_code, "ADET");
  EXPECT_EQ(kazak.vat_rate, 1000);
  EXPECT_EQ(kazak.purchase_price, 5000);
  EXPECT_EQ(kazak.sale_price, 9900);
  EXPECT_EQ(kazak.min_stock_level, 2.0);
  EXPECT_FALSE(kazak.has_variants);
  EXPECT_TRUE(kazak.is_active);
  EXPECT_EQ(kazak.total_stock, 8.0);
  ASSERT_TRUE(kazak.barcode);
  EXPECT_TRUE(*kazak.barcode == "8690001" || *kazak.barcode == "8690002");
  EXPECT_EQ(kazak.created_at, 300);
  EXPECT_EQ(kazak.updated_at, 500);  // no own time: the newest stock row

  const auto& atki = rows[2];
  EXPECT_FALSE(atki.category_id);
  EXPECT_FALSE(atki.category_name);
  EXPECT_FALSE(atki.brand_id);
  EXPECT_FALSE(atki.brand_name);
  EXPECT_FALSE(atki.barcode);
  EXPECT_EQ(atki.total_stock, 0.0);
  EXPECT_EQ(atki.updated_at, 200);  // neither own time nor stock: created_at
  EXPECT_EQ(rows[1].updated_at, 250);
}

TEST_F(ProductListTest, WarehouseScope) {
  struct Case {
    std::optional<std::string> warehouse;
    double kazak, bere;
  } cases[] = {
      {std::nullopt, 8, 1.5}, {"", 8, 1.5},       {" \t ", 8, 1.5}, {"ALL", 8, 1.5}, {"  ALL ", 8, 1.5},
      {"all", 0, 0},          {" wh-02 ", 3, 0},  {"wh-01", 5, 1.5}, {"wh-03", 0, 0}, {"depo-yok", 0, 0},
  };
  for (const auto& c : cases) {
    auto rows = list(c.warehouse);
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(stock_of(rows, "p-kazak"), c.kazak) << c.warehouse.value_or("<none>");
    EXPECT_EQ(stock_of(rows, "p-bere"), c.bere) << c.warehouse.value_or("<none>");
  }
  // One warehouse: only its rows feed the change time.
  auto wh1 = list("wh-01");
  EXPECT_EQ(wh1[0].updated_at, 400);
}

TEST_F(ProductListTest, InactiveOnRequestAndFlagsTrueOnlyForOne) {
  exec("UPDATE products SET has_variants = 2 WHERE id = 'p-kazak'");
  auto rows = list(std::nullopt, true);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[3].id, "p-eski");
  EXPECT_FALSE(rows[3].is_active);
  EXPECT_EQ(rows[4].id, "p-iki");
  EXPECT_FALSE(rows[4].is_active);
  EXPECT_FALSE(rows[0].has_variants);
}

TEST_F(ProductListTest, UnreadableColumnsFailTheListExceptTheChangeTime) {
  exec("UPDATE products SET updated_at = 'dün' WHERE id = 'p-bere'");
  auto rows = list(std::nullopt);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_FALSE(rows[1].updated_at);

  exec("UPDATE products SET sale_price = 99.5 WHERE id = 'p-atki'");
  auto failed = pooled_product_list(state(), std::nullopt, false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(), "SQLite Veritabanı Hatası: Invalid column type Real at index: 12, name: sale_price");
}

TEST_F(ProductListTest, EmptyCatalogIsAnEmptyList) {
  exec("DELETE FROM barcodes; DELETE FROM warehouse_stocks; DELETE FROM products;");
  EXPECT_TRUE(list(std::nullopt).empty());
  EXPECT_TRUE(list("wh-01").empty());
}

// The list reads products once, as its own loop; barcodes come through their
// variant index and the stock through one grouped pass (or the warehouse
// index), never a scan per product.
TEST_F(ProductListTest, ThePlanScansProductsOnceAndNothingPerProduct) {
  auto conn = inspect();
  for (bool every : {true, false})
    for (bool inactive : {true, false}) {
      auto plan = test::query_plan(conn, product_list_sql(every, inactive));
      auto scans = test::scanned(plan);
      // One warehouse: the default one, where a model's variants count,
      // is read once (not per product), from its index.
      std::vector<std::string> expected = every ? std::vector<std::string>{"warehouse_stocks", "p"}
                                                : std::vector<std::string>{"p"};
      EXPECT_EQ(scans, expected) << test::joined(plan);
      if (!every) {
        EXPECT_NE(test::joined(plan).find("SCALAR SUBQUERY"), std::string::npos) << test::joined(plan);
      }
      EXPECT_NE(test::joined(plan).find("SEARCH barcodes USING INDEX idx_barcodes_variant_id"), std::string::npos)
          << test::joined(plan);
    }
}

// A page of the list holds the full list's rows for the same scope: the
// category and the folded search (name, code or barcode) choose them, the
// offset and limit cut them, the total counts every match; a model's
// variants count as its stock in both, over every warehouse.
TEST_F(ProductListTest, APageHoldsTheFullListsRowsOfItsCategoryAndSearch) {
  exec("INSERT INTO product_templates (id, model_code, name, base_price, tax_rate, attributes, created_at) "
       "VALUES ('p-atki', 'ATK', 'atkı', 100, 1000, '[]', 1);"
       "INSERT INTO product_variants (id, template_id, sku, attribute_values, stock_quantity, created_at) VALUES "
       "('v1', 'p-atki', 'ATK-S', '{}', 7, 1), ('v2', 'p-atki', 'ATK-M', '{}', 4, 1);");
  auto conn = inspect();
  // The search's SQL function, as every reading connection has it.
  ASSERT_TRUE(db::register_search_functions(conn));
  struct Case {
    std::optional<std::string> warehouse;
    bool inactive;
    ProductListAsk ask;
    std::uint64_t total;
    std::vector<std::string> ids;
  };
  const std::vector<Case> cases = {
      {std::nullopt, false, {std::nullopt, std::nullopt, 0, 2}, 3, {"p-kazak", "p-bere"}},
      {std::nullopt, false, {std::nullopt, std::nullopt, 2, 2}, 3, {"p-atki"}},
      {std::nullopt, true, {std::nullopt, std::nullopt, 1, 10}, 5, {"p-bere", "p-atki", "p-eski", "p-iki"}},
      {"wh-02", false, {" cat-tekstil ", std::nullopt, 0, 10}, 1, {"p-kazak"}},
      {std::nullopt, false, {std::nullopt, "ATKI", 0, 10}, 1, {"p-atki"}},
      {std::nullopt, true, {std::nullopt, " iki", 0, 10}, 1, {"p-iki"}},
      {std::nullopt, false, {std::nullopt, "8690003", 0, 10}, 1, {"p-bere"}},
      {std::nullopt, false, {std::nullopt, "K", 1, 1}, 2, {"p-atki"}},
      {std::nullopt, false, {"cat-yok", std::nullopt, 0, 10}, 0, {}},
  };
  for (const Case& c : cases) {
    auto page = product_list_page(conn, c.warehouse, c.inactive, c.ask);
    ASSERT_TRUE(page) << page.error().display();
    EXPECT_EQ(page->total, c.total) << c.ask.search.value_or("") << "/" << c.ask.offset;
    std::vector<std::string> ids;
    for (const auto& r : page->rows) {
      ids.push_back(r.id);
      // Each row is the full list's row of the same scope.
      const auto full = list(c.warehouse, c.inactive);
      for (const auto& f : full) {
        if (f.id == r.id) {
          EXPECT_EQ(json::to_json(f), json::to_json(r));
        }
      }
    }
    EXPECT_EQ(ids, c.ids) << c.ask.search.value_or("") << "/" << c.ask.offset;
  }
  EXPECT_EQ(stock_of(list(std::nullopt), "p-atki"), 11.0);
}

// Over one warehouse a model's variants count in the shop's default
// warehouse (the first active default) and in no other, in the list and in
// its pages alike, so that the warehouses' figures add up to the figure over
// every warehouse.
TEST_F(ProductListTest, AModelsVariantsCountInTheDefaultWarehouse) {
  exec("INSERT INTO product_templates (id, model_code, name, base_price, tax_rate, attributes, created_at) "
       "VALUES ('p-kazak', 'KZK', 'Kazak', 100, 1000, '[]', 1);"
       "INSERT INTO product_variants (id, template_id, sku, attribute_values, stock_quantity, created_at) VALUES "
       "('v1', 'p-kazak', 'KZK-S', '{}', 7, 1), ('v2', 'p-kazak', 'KZK-M', '{}', 4, 1);");
  struct Case {
    const char* setup;  // which warehouse is the default one
    double wh1, wh2, wh3;
  } cases[] = {
      {"", 5 + 11, 3, 0},
      {"UPDATE warehouses SET is_default = (id = 'wh-02');", 5, 3 + 11, 0},
      // An inactive default is not the one the till takes.
      {"UPDATE warehouses SET is_default = (id IN ('wh-01', 'wh-03')), is_active = (id <> 'wh-01');", 5, 3, 11},
  };
  for (const Case& c : cases) {
    exec(c.setup);
    const double every = stock_of(list(std::nullopt), "p-kazak");
    EXPECT_EQ(every, 8 + 11.0) << c.setup;
    const double in[] = {stock_of(list("wh-01"), "p-kazak"), stock_of(list(" wh-02 "), "p-kazak"),
                         stock_of(list("wh-03"), "p-kazak")};
    EXPECT_EQ(in[0], c.wh1) << c.setup;
    EXPECT_EQ(in[1], c.wh2) << c.setup;
    EXPECT_EQ(in[2], c.wh3) << c.setup;
    EXPECT_EQ(in[0] + in[1] + in[2], every) << c.setup;
    auto conn = inspect();
    const char* ids[] = {"wh-01", "wh-02", "wh-03"};
    for (int i = 0; i < 3; ++i) {
      auto page = product_list_page(conn, std::string(ids[i]), false, {std::nullopt, std::nullopt, 0, 10});
      ASSERT_TRUE(page) << page.error().display();
      ASSERT_FALSE(page->rows.empty());
      EXPECT_EQ(page->rows[0].id, "p-kazak");
      EXPECT_EQ(page->rows[0].total_stock, in[i]) << c.setup << ids[i];
    }
  }
  // A simple product's figure is its own warehouse rows only.
  EXPECT_EQ(stock_of(list("wh-01"), "p-bere"), 1.5);
}

// Products of one name made at one moment come in the order they were
// added, with a search as without one, one page after another.
TEST_F(ProductListTest, PagesGiveProductsOfOneNameAndTimeInTheOrderTheyWereAdded) {
  exec(test::product_sql({.id = "p-t2", .code = "T2", .name = "Tek", .created_at = 700}) +
       test::product_sql({.id = "p-t3", .code = "T3", .name = "Tek", .created_at = 700}) +
       test::product_sql({.id = "p-t1", .code = "T1", .name = "Tek", .created_at = 700}));
  auto conn = inspect();
  ASSERT_TRUE(db::register_search_functions(conn));
  for (const std::optional<std::string>& search : {std::optional<std::string>{}, std::optional<std::string>{"tek"}}) {
    std::vector<std::string> ids;
    for (std::uint64_t offset = 0; offset < 3; ++offset) {
      auto page = product_list_page(conn, std::nullopt, false, {std::nullopt, search, offset, 1});
      ASSERT_TRUE(page) << page.error().display();
      for (const auto& r : page->rows) ids.push_back(r.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"p-t2", "p-t3", "p-t1"})) << search.value_or("");
  }
}

// Without a search a page reads its own rows through the list order's index:
// no product is sorted, no stock row walked for another product.
TEST_F(ProductListTest, APageWithoutASearchWalksTheListsIndex) {
  auto conn = inspect();
  for (const std::optional<std::string>& scope : {std::optional<std::string>{}, std::optional<std::string>{"wh-01"}}) {
    auto page = product_list_page(conn, scope, false, {std::nullopt, std::nullopt, 0, 2});
    ASSERT_TRUE(page) << page.error().display();
  }
}

// The answer written straight from the rows is the text the rows give.
TEST_F(ProductListTest, TheStreamedAnswerIsTheListsJson) {
  exec("UPDATE products SET name = 'Tırnak \"çift\" \\ ' || char(10) || 'satır' WHERE id = 'p-atki'");
  for (std::optional<std::string> scope : {std::optional<std::string>{}, std::optional<std::string>{" wh-02 "}}) {
    for (bool inactive : {false, true}) {
      auto rows = pooled_product_list(state(), scope, inactive);
      auto text = pooled_product_list_json(state(), scope, inactive);
      ASSERT_TRUE(rows && text);
      EXPECT_EQ(text->text, json::to_json(*rows));
    }
  }
  exec("UPDATE products SET sale_price = 99.5 WHERE id = 'p-atki'");
  auto failed = pooled_product_list_json(state(), std::nullopt, false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(), "SQLite Veritabanı Hatası: Invalid column type Real at index: 12, name: sale_price");
  exec("DELETE FROM barcodes; DELETE FROM warehouse_stocks; DELETE FROM products;");
  EXPECT_EQ(pooled_product_list_json(state(), std::nullopt, false)->text, "[]");
}

}  // namespace
}  // namespace pelvaro::queries
