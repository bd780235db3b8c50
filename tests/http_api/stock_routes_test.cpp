/*
 * Checks the stock and product routes of a warehouse against three seeded products: one in stock,
 * one with gaps in its data and one inactive. Most cases are a path with the exact status and body
 * expected, so key order and number format count as well. Other tests drop tables to see that a
 * failing statement is reported as an error and not as a missing product. The status rule is
 * tested directly, without a server or database.
 */
#include <gtest/gtest.h>

#include "api_fixture.hpp"
#include "http_api/queries/api_stock_queries.hpp"

namespace pelvaro::test {
namespace {

class StockRoutes : public ApiFixture {
 protected:
  void SetUp() override {
    ApiFixture::SetUp();
    // Foreign keys are off because p2 names a unit that does not exist. Its stock lies in wh-02
    // only, so wh-01 must report 0 for it. p3 is inactive but has a barcode and a name containing
    // "pantolon", so it would turn up if the active filter were lost.
    exec("PRAGMA foreign_keys = OFF;"
         "INSERT INTO products (id, code, name, category_id, unit_id, vat_rate, purchase_price, sale_price, "
         "min_stock_level, is_active, created_at, updated_at) VALUES "
         "('p1', 'TS-1', 'Tişört', 'cat-tekstil', 'unit-adet', 2000, 10000, 1999, 5, 1, 1700000000, NULL),"
         "('p2', 'PN-1', 'Pantolon', NULL, 'unit-gone', 1000, 0, 50, 0, 1, 1700000000, NULL),"
         "('p3', 'ES-1', 'Eski pantolon', NULL, 'unit-adet', 1000, 0, 0, 0, 0, 1, 5);"
         "INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('8690001', 'p1', 1), ('111', 'p3', 1);"
         "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, quantity, updated_at) VALUES "
         "('s1', 'wh-01', 'p1', 12, 1700003600), ('s2', 'wh-02', 'p2', 4, 1);");
  }
};

const std::string kTisort =
    R"({"barcode":"8690001","buy_price":100.0,"category":"Giyim & Tekstil","id":"p1","name":"Tişört",)"
    R"("product_code":"TS-1","quantity":12.0,"sale_price":19.99,"status":"IN_STOCK","unit":"ADET",)"
    R"("updated_at":"2023-11-14T23:13:20Z","vat_rate":20.0})";
// The argument is pasted in as JSON, so pass null or a text with its quotes. With no stock row in
// wh-01, updated_at falls back to the product's created_at, and the missing unit is shown as ADET.
std::string pantolon(const std::string& barcode) {
  return R"({"barcode":)" + barcode +
         R"(,"buy_price":0.0,"category":null,"id":"p2","name":"Pantolon","product_code":"PN-1","quantity":0.0,)"
         R"("sale_price":0.5,"status":"OUT_OF_STOCK","unit":"ADET","updated_at":"2023-11-14T22:13:20Z",)"
         R"("vat_rate":10.0})";
}
// A product that is not found is still a 200 answer; only an unknown warehouse gives 404.
const std::string kNotFound = R"({"found":false,"quantity":0.0,"warehouse_id":"wh-01"})";
const std::string kMissing =
    R"({"error":"Missing Query Parameters","message":"Lütfen sorgulama için 'barcode', 'code', 'name' veya 'q' )"
    R"(parametrelerinden en az birini belirtiniz."})";

TEST_F(StockRoutes, LookupSearchAndProductBodies) {
  struct Case {
    std::string path;
    int status;
    std::string body;
  };
  const std::string stock = "/api/v1/warehouse/wh-01/stock";
  // A filled barcode wins over name, and an empty one falls through to it, but an empty q still
  // hides name and gives 400. only_qty takes yes, TRUE and 1 but not "on". Names in fields are
  // trimmed and case-sensitive: "Name" leaves an empty product, while a lone comma counts as no
  // filter. The product route shows the code PN-1 as barcode where the stock route shows null. An
  // unknown warehouse is echoed untrimmed, as " x".
  const Case cases[] = {
      {stock + "?barcode=%208690001%20", 200, R"({"found":true,"product":)" + kTisort + R"(,"warehouse_id":"wh-01"})"},
      {stock + "?barcode=8690001&name=pant", 200, R"({"found":true,"product":)" + kTisort + R"(,"warehouse_id":"wh-01"})"},
      {stock + "?code=TS-1&only_qty=yes", 200, R"({"code":"TS-1","quantity":12.0,"warehouse_id":"wh-01"})"},
      {stock + "?barcode=8690001&only_qty=TRUE", 200, R"({"barcode":"8690001","quantity":12.0,"warehouse_id":"wh-01"})"},
      {stock + "?code=TS-1&only_qty=on", 200, R"({"found":true,"product":)" + kTisort + R"(,"warehouse_id":"wh-01"})"},
      {stock + "?barcode=nope&only_qty=1", 200, kNotFound},
      {stock + "?barcode=111", 200, kNotFound},  // inactive
      {stock + "?code=PN-1", 200, R"({"found":true,"product":)" + pantolon("null") + R"(,"warehouse_id":"wh-01"})"},
      {stock + "?barcode=8690001&fields=name,%20quantity", 200,
       R"({"found":true,"product":{"name":"Tişört","quantity":12.0},"warehouse_id":"wh-01"})"},
      {stock + "?barcode=8690001&fields=,", 200, R"({"found":true,"product":)" + kTisort + R"(,"warehouse_id":"wh-01"})"},
      {stock + "?barcode=8690001&fields=Name", 200, R"({"found":true,"product":{},"warehouse_id":"wh-01"})"},
      {"/api/v1/warehouse/D-01/stock?q=+pant+", 200,
       R"({"count":1,"items":[{"barcode":null,"id":"p2","name":"Pantolon","quantity":0.0,"sale_price":0.5}],)"
       R"("warehouse_id":"wh-01"})"},
      {stock + "?barcode=&name=Ti%C5%9F", 200,
       R"({"count":1,"items":[{"barcode":"8690001","id":"p1","name":"Tişört","quantity":12.0,"sale_price":19.99}],)"
       R"("warehouse_id":"wh-01"})"},
      // "_" is the character itself, as "%" is.
      {stock + "?barcode=&name=T_%C5%9F", 200, R"({"count":0,"items":[],"warehouse_id":"wh-01"})"},
      {stock + "?q=zzz", 200, R"({"count":0,"items":[],"warehouse_id":"wh-01"})"},
      {stock + "?q=&name=pant", 400, kMissing},
      {stock, 400, kMissing},
      {"/api/v1/warehouse/nowhere/stock", 404,
       R"({"error":"Warehouse Not Found","message":"Belirtilen depo ID yerel veritabanında bulunamadı.",)"
       R"("warehouse_id":"nowhere"})"},
      {"/api/v1/warehouse/default/products/%20TS-1%20", 200,
       R"({"found":true,"product":)" + kTisort + R"(,"warehouse_id":"wh-01"})"},
      {"/api/v1/warehouse/wh-01/products/PN-1", 200,
       R"({"found":true,"product":)" + pantolon(R"("PN-1")") + R"(,"warehouse_id":"wh-01"})"},
      {"/api/v1/warehouse/wh-01/products/nope", 200, kNotFound},
      {"/api/v1/warehouse/%20x/products/TS-1", 404,
       R"({"error":"Warehouse Not Found","message":"Belirtilen depo ID yerel veritabanında bulunamadı.",)"
       R"("warehouse_id":" x"})"},
  };
  for (const auto& c : cases) {
    auto a = get(c.path);
    EXPECT_EQ(a.status, c.status) << c.path;
    EXPECT_EQ(a.body, c.body) << c.path;
  }
  // A repeated parameter is refused while the query string is decoded, so the answer is plain text
  // and not the JSON error of the other cases.
  auto twice = get(stock + "?barcode=1&barcode=2");
  EXPECT_EQ(twice.status, 400);
  EXPECT_EQ(twice.content_type, "text/plain; charset=utf-8");
  EXPECT_TRUE(twice.body.starts_with("Failed to deserialize query string: ")) << twice.body;
}

TEST_F(StockRoutes, FailingStatementIsAServerErrorNotAMiss) {
  exec("PRAGMA foreign_keys = OFF; DROP TABLE warehouse_stocks");
  // One path for each kind of lookup: by barcode, by search and by product code. An answer of
  // found:false here would pass a database failure off as a missing product.
  for (const std::string path : {"/api/v1/warehouse/wh-01/stock?barcode=8690001",
                                 "/api/v1/warehouse/wh-01/stock?q=pant", "/api/v1/warehouse/wh-01/products/TS-1"}) {
    auto a = get(path);
    EXPECT_EQ(a.status, 500) << path;
    EXPECT_TRUE(a.body.starts_with(R"({"error":"Internal Database Error","message":"SQLite Veritabanı Hatası: )"))
        << a.body;
  }
  // Now finding the warehouse fails as well, which must give 500 and not the 404 of an unknown
  // warehouse.
  exec("DROP TABLE warehouses");
  auto a = get("/api/v1/warehouse/wh-01/stock?barcode=8690001");
  EXPECT_EQ(a.status, 500) << a.body;
}

TEST(StockStatus, StrictComparisons) {
  struct Case {
    double quantity, minimum;
    std::string_view status;
  };
  // The cases fit this order: above the minimum is IN_STOCK, otherwise above zero is
  // CRITICAL_STOCK, otherwise OUT_OF_STOCK. So 5 with minimum 5 is critical, and 0 with minimum -1
  // is still in stock because 0 > -1.
  const Case cases[] = {{5, 5, "CRITICAL_STOCK"}, {5.5, 5, "IN_STOCK"}, {0, 0, "OUT_OF_STOCK"},
                        {-2, 0, "OUT_OF_STOCK"},  {0, -1, "IN_STOCK"},  {3, 0, "IN_STOCK"}};
  for (const auto& c : cases) EXPECT_EQ(http_api::stock_status(c.quantity, c.minimum), c.status) << c.quantity;
}

}  // namespace
}  // namespace pelvaro::test
