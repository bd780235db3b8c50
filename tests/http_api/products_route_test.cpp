/*
 * Runs the product list endpoint against a small planted catalogue and compares JSON bodies as
 * text, so key order, nulls and number formatting count too. The fixture plants the rows, two
 * templates hold the expected products, and tisort fills in the one value that varies between
 * cases, the stock. The tests cover paging and filters, decimal quantities, the order of equal
 * names, and query strings refused with 400.
 */
#include <gtest/gtest.h>

#include "api_fixture.hpp"

namespace pelvaro::test {
namespace {

class ProductsRoute : public ApiFixture {
 protected:
  // Foreign keys are off so that p2 can point at a unit without a row, unit-gone. p1 has 3 in
  // wh-01 and 4.5 in wh-02, 7.5 together; p3 is the only inactive product.
  void SetUp() override {
    ApiFixture::SetUp();
    exec("PRAGMA foreign_keys = OFF;"
         "INSERT INTO products (id, code, name, category_id, unit_id, vat_rate, purchase_price, sale_price, "
         "min_stock_level, is_active, created_at) VALUES "
         "('p1', 'TS-1', 'Tişört', 'cat-tekstil', 'unit-adet', 2000, 10000, 25050, 2, 1, 1),"
         "('p2', 'PN-1', 'Pantolon', NULL, 'unit-gone', 1000, 1, 0, 0.5, 1, 1),"
         "('p3', 'ES-1', 'Eski', NULL, 'unit-adet', 1000, 0, 0, 0, 0, 1);"
         "INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('8690001', 'p1', 1);"
         "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, quantity, updated_at) VALUES "
         "('s1', 'wh-01', 'p1', 3, 1), ('s2', 'wh-02', 'p1', 4.5, 1), ('s3', 'wh-02', 'p2', 0, 1);");
  }
};

// Money is stored in hundredths: 25050 comes back as 250.5. STOCK makes this invalid JSON until
// tisort has replaced it.
const std::string kTisort =
    R"({"barcodes":["8690001"],"category_id":"cat-tekstil","category_name":"Giyim & Tekstil","code":"TS-1","id":"p1",)"
    R"("is_active":true,"min_stock_level":2.0,"name":"Tişört","primary_barcode":"8690001","purchase_price":100.0,)"
    R"("sale_price":250.5,"stock_quantity":STOCK,"unit_code":"ADET","unit_id":"unit-adet","unit_name":"Adet",)"
    R"("vat_percent":20.0,"vat_rate":2000})";
// The missing unit is still expected to show as ADET, while the absent category and barcode come
// as null.
const std::string kPantolon =
    R"({"barcodes":[],"category_id":null,"category_name":null,"code":"PN-1","id":"p2","is_active":true,)"
    R"("min_stock_level":0.5,"name":"Pantolon","primary_barcode":null,"purchase_price":0.01,"sale_price":0.0,)"
    R"("stock_quantity":0.0,"unit_code":"ADET","unit_id":"unit-gone","unit_name":"Adet","vat_percent":10.0,)"
    R"("vat_rate":1000})";

std::string tisort(const std::string& stock) {
  std::string s = kTisort;
  // The search is case-sensitive, so it passes over the key stock_quantity; 5 is the placeholder's
  // length.
  s.replace(s.find("STOCK"), 5, stock);
  return s;
}

TEST_F(ProductsRoute, PagesFiltersAndWarehouseStock) {
  struct Case {
    std::string query;
    int status;
    // Left empty when the loop should compare the status only.
    std::string body;
  };
  // A limit is pulled into 1 to 250 and page 0 becomes 1, but a page past the end is echoed as
  // asked. D-01 gives wh-01's 3.0, so a warehouse is found by its code too. The "+" decodes to a
  // blank, which does not filter by category, whereas an empty warehouse_id is looked up and gives
  // 404.
  const Case cases[] = {
      {"", 200, R"({"data":[)" + kPantolon + "," + tisort("7.5") + R"(],"limit":50,"page":1,"total":2})"},
      {"?limit=1&page=2", 200, R"({"data":[)" + tisort("7.5") + R"(],"limit":1,"page":2,"total":2})"},
      {"?limit=0&page=0", 200, R"({"data":[)" + kPantolon + R"(],"limit":1,"page":1,"total":2})"},
      {"?limit=1000&page=9", 200, R"({"data":[],"limit":250,"page":9,"total":2})"},
      {"?page=18446744073709551615&limit=250", 200,
       R"({"data":[],"limit":250,"page":18446744073709551615,"total":2})"},
      {"?warehouse_id=D-01", 200, R"({"data":[)" + kPantolon + "," + tisort("3.0") + R"(],"limit":50,"page":1,"total":2})"},
      {"?warehouse_id=wh-01&in_stock=true", 200, R"({"data":[)" + tisort("3.0") + R"(],"limit":50,"page":1,"total":1})"},
      {"?in_stock=true", 200, R"({"data":[)" + tisort("7.5") + R"(],"limit":50,"page":1,"total":1})"},
      {"?q=869000", 200, R"({"data":[)" + tisort("7.5") + R"(],"limit":50,"page":1,"total":1})"},
      {"?q=pn-&category_id=+", 200, R"({"data":[)" + kPantolon + R"(],"limit":50,"page":1,"total":1})"},
      {"?category_id=cat-tekstil", 200, R"({"data":[)" + tisort("7.5") + R"(],"limit":50,"page":1,"total":1})"},
      {"?is_active=false", 200, ""},
      {"?warehouse_id=", 404, R"({"error":"WAREHOUSE_NOT_FOUND","message":" ID veya kodlu depo bulunamadı."})"},
      {"?warehouse_id=NOPE", 404, R"({"error":"WAREHOUSE_NOT_FOUND","message":"NOPE ID veya kodlu depo bulunamadı."})"},
  };
  for (const auto& c : cases) {
    auto a = get("/api/v1/products" + c.query);
    EXPECT_EQ(a.status, c.status) << c.query;
    if (!c.body.empty()) {
      EXPECT_EQ(a.body, c.body) << c.query;
    }
  }
  // is_active=false replaces the default of active products and does not add to it, so the total
  // is 1 and not 3.
  auto inactive = get("/api/v1/products?is_active=false");
  EXPECT_TRUE(inactive.body.find(R"("id":"p3","is_active":false)") != std::string::npos) << inactive.body;
  EXPECT_TRUE(inactive.body.ends_with(R"("total":1})")) << inactive.body;
}

TEST_F(ProductsRoute, QuantitiesKeepThreeDecimalsWithoutNoise) {
  struct Case {
    std::string rows;  // p1's stock rows
    std::string shown;
  };
  // As doubles, 0.1 + 0.2 is 0.30000000000000004 and 1.1 + 2.2 is 3.3000000000000003; the answer
  // has to show 0.3 and 3.3.
  const Case cases[] = {
      {"('s1', 'wh-01', 'p1', 0.125, 1)", "0.125"},
      {"('s1', 'wh-01', 'p1', 0.1, 1), ('s2', 'wh-02', 'p1', 0.2, 1)", "0.3"},
      {"('s1', 'wh-01', 'p1', -0.208, 1)", "-0.208"},
      {"('s1', 'wh-01', 'p1', 1.1, 1), ('s2', 'wh-02', 'p1', 2.2, 1)", "3.3"},
  };
  for (const auto& c : cases) {
    // Clearing p1's rows first lets the cases reuse the ids s1 and s2.
    exec("DELETE FROM warehouse_stocks WHERE product_id = 'p1'; INSERT INTO warehouse_stocks (id, warehouse_id, "
         "product_id, quantity, updated_at) VALUES " + c.rows);
    auto a = get("/api/v1/products?q=ts-1");
    EXPECT_EQ(a.body, R"({"data":[)" + tisort(c.shown) + R"(],"limit":50,"page":1,"total":1})") << c.rows;
  }
  // This relies on the wh-01 row left by the last case; without one the update would change
  // nothing.
  exec("UPDATE warehouse_stocks SET quantity = 0.125 WHERE product_id = 'p1' AND warehouse_id = 'wh-01'");
  auto one = get("/api/v1/warehouse/wh-01/products/TS-1");
  EXPECT_NE(one.body.find(R"("quantity":0.125,)"), std::string::npos) << one.body;
}

// Products of one name come in the order they were added, on pages read
// forwards and from the end, whatever their ids and categories.
TEST_F(ProductsRoute, ProductsOfOneNameComeInTheOrderTheyWereAddedOnEveryPage) {
  // created_at is the same in all five rows and the ids are not in alphabetical order, so neither
  // can produce the expected order by chance. With p2 and p1 there are seven active products,
  // hence four pages of two.
  exec("INSERT INTO products (id, code, name, category_id, unit_id, vat_rate, purchase_price, sale_price, "
       "min_stock_level, is_active, created_at) VALUES "
       "('z9', 'A-1', 'Aynı', 'cat-tekstil', 'unit-adet', 1000, 0, 0, 0, 1, 1),"
       "('a1', 'A-2', 'Aynı', NULL, 'unit-adet', 1000, 0, 0, 0, 1, 1),"
       "('m5', 'A-3', 'Aynı', 'cat-tekstil', 'unit-adet', 1000, 0, 0, 0, 1, 1),"
       "('b2', 'A-4', 'Aynı', NULL, 'unit-adet', 1000, 0, 0, 0, 1, 1),"
       "('k3', 'A-5', 'Aynı', 'cat-tekstil', 'unit-adet', 1000, 0, 0, 0, 1, 1);");
  const auto ids = [&](const std::string& query) {
    const std::string body = get("/api/v1/products" + query).body;
    std::string out;
    // The quote before id keeps category_id and unit_id from matching. The pattern is six
    // characters long, so the value starts at + 6 and runs to the next quote.
    for (auto at = body.find(R"("id":")"); at != std::string::npos; at = body.find(R"("id":")", at + 1)) {
      const auto from = at + 6;
      out += (out.empty() ? "" : " ") + body.substr(from, body.find('"', from) - from);
    }
    return out;
  };
  EXPECT_EQ(ids("?limit=2&page=1"), "z9 a1");
  EXPECT_EQ(ids("?limit=2&page=2"), "m5 b2");
  EXPECT_EQ(ids("?limit=2&page=3"), "k3 p2");  // past the middle: read from the end
  EXPECT_EQ(ids("?limit=2&page=4"), "p1");
  EXPECT_EQ(ids("?limit=3&page=1&category_id=cat-tekstil"), "z9 m5 k3");
  EXPECT_EQ(ids("?limit=50&q=aynı"), "z9 a1 m5 b2 k3");
}

TEST_F(ProductsRoute, UnreadableQueryStringIsRefusedBeforeTheHandlerCheck) {
  start();
  ::setenv("PELVARO_LOCAL_API_TOKEN", "another-token", 1);  // the handler-level check would refuse
  // Booleans in digits or capitals, empty values and repeated keys are all refused. The last
  // number is one above the largest unsigned 64-bit value, which the paging test accepts as a
  // page.
  for (std::string q : {"in_stock=1", "in_stock=TRUE", "is_active=", "page=-1", "limit=", "page=1&page=2",
                        "limit=18446744073709551616"}) {
    auto a = get("/api/v1/products?" + q);
    EXPECT_EQ(a.status, 400) << q;
    EXPECT_TRUE(a.body.starts_with("Failed to deserialize query string: ")) << a.body;
    EXPECT_EQ(a.content_type, "text/plain; charset=utf-8");
  }
}

}  // namespace
}  // namespace pelvaro::test
