/*
 * Checks the warehouse list, the single warehouse and the category list over HTTP, and calls the
 * rule that turns a text into a warehouse id directly. The tests build on warehouses and
 * categories the fixture has already seeded and add rows that would show up if a filter or the
 * sort order were wrong. The HTTP routes and the direct rule treat the word "default" differently,
 * and both behaviours are pinned here.
 */
#include <gtest/gtest.h>

#include "api_fixture.hpp"
#include "http_api/queries/api_warehouse_queries.hpp"

namespace pelvaro::test {
namespace {

// The delimiter x is needed because the name ends in a parenthesis followed by a quote, which
// would end a plain raw string early.
const std::string kWh01 =
    R"x({"branch_id":"branch-01","code":"D-01","id":"wh-01","is_active":true,"is_default":true,"name":"Ana Depo (Merkez Depo)"})x";

class WarehouseRoutes : public ApiFixture {};

TEST_F(WarehouseRoutes, ListDefaultFirstThenByCode) {
  // A-00 would sort before the other codes but is inactive, so it must be absent. C-00 sorts
  // before D-01, yet the default warehouse D-01 must still come first. The total of 4 is the three
  // seeded warehouses and wh-a.
  exec("INSERT INTO warehouses (id, branch_id, code, name, is_default, is_active, created_at) VALUES "
       "('wh-x', 'branch-01', 'A-00', 'Kapalı', 0, 0, 1), ('wh-a', 'branch-01', 'C-00', 'Ara', 0, 1, 1)");
  auto a = get("/api/v1/warehouses");
  EXPECT_EQ(a.status, 200);
  EXPECT_TRUE(a.body.starts_with(R"({"data":[)" + kWh01 + R"(,{"branch_id":"branch-01","code":"C-00","id":"wh-a")"))
      << a.body;
  EXPECT_TRUE(a.body.ends_with(R"("is_default":false,"name":"Lojistik Transfer Depo"}],"total":4})")) << a.body;

  exec("UPDATE warehouses SET is_active = 0");
  EXPECT_EQ(get("/api/v1/warehouses").body, R"({"data":[],"total":0})");
}

TEST_F(WarehouseRoutes, OneWarehouseByIdOrCode) {
  exec("INSERT INTO warehouses (id, branch_id, code, name, is_default, is_active, created_at) VALUES "
       "('wh-x', 'branch-01', 'X-01', 'Kapalı', 0, 0, 1)");
  struct Case {
    std::string segment;
    int status;
    std::string body;
  };
  // This route looks up ids and codes only, so "default" is not found here although the stock
  // routes accept it. An inactive warehouse is not found by id or by code, and the message repeats
  // the segment with its blanks removed.
  const Case cases[] = {
      {"wh-01", 200, kWh01},
      {"D-01", 200, kWh01},
      {"%20D-01%20", 200, kWh01},
      {"default", 404, R"({"error":"WAREHOUSE_NOT_FOUND","message":"default ID veya kodlu depo bulunamadı."})"},
      {"wh-x", 404, R"({"error":"WAREHOUSE_NOT_FOUND","message":"wh-x ID veya kodlu depo bulunamadı."})"},
      {"%20X-01", 404, R"({"error":"WAREHOUSE_NOT_FOUND","message":"X-01 ID veya kodlu depo bulunamadı."})"},
  };
  for (const auto& c : cases) {
    auto a = get("/api/v1/warehouses/" + c.segment);
    EXPECT_EQ(a.status, c.status) << c.segment;
    EXPECT_EQ(a.body, c.body) << c.segment;
  }
  // %FF decodes to a byte that is not valid UTF-8, so the path is refused with plain text before
  // any lookup.
  auto bad = get("/api/v1/warehouses/%FF");
  EXPECT_EQ(bad.status, 400);
  EXPECT_TRUE(bad.body.starts_with("Invalid URL: ")) << bad.body;
  EXPECT_EQ(bad.content_type, "text/plain; charset=utf-8");
}

TEST_F(WarehouseRoutes, CategoriesWithCountsAndFilters) {
  exec("INSERT INTO categories (id, name, parent_id) VALUES ('cat-tisort', 'Tişört', 'cat-tekstil'), "
       "('cat-pantolon', 'Pantolon', 'cat-tekstil')");
  // Only active products directly in a category are counted. p2 is inactive, so cat-tisort has 1,
  // and cat-tekstil has 1 for p3 because its subcategories' products are not added.
  exec("INSERT INTO products (id, code, name, category_id, unit_id, is_active, created_at) VALUES "
       "('p1', 'P1', 'A', 'cat-tisort', 'unit-adet', 1, 1), ('p2', 'P2', 'B', 'cat-tisort', 'unit-adet', 0, 1), "
       "('p3', 'P3', 'C', 'cat-tekstil', 'unit-adet', 1, 1)");
  struct Case {
    std::string query;
    int status;
    std::string body;
  };
  // The second query decodes to " ör", which is trimmed and found inside "Tişört". Blank filters
  // and unknown parameters change nothing; an empty expected body stands for the full list.
  const Case cases[] = {
      {"",
       200,
       R"({"data":[{"id":"cat-elektronik","name":"Elektronik & Aksesuar","parent_id":null,"product_count":0},)"
       R"({"id":"cat-tekstil","name":"Giyim & Tekstil","parent_id":null,"product_count":1},)"
       R"({"id":"cat-gida","name":"Gıda & İçecek","parent_id":null,"product_count":0},)"
       R"({"id":"cat-hirdavat","name":"Hırdavat & Yapı","parent_id":null,"product_count":0},)"
       R"({"id":"cat-pantolon","name":"Pantolon","parent_id":"cat-tekstil","product_count":0},)"
       R"({"id":"cat-tisort","name":"Tişört","parent_id":"cat-tekstil","product_count":1}],"total":6})"},
      {"?parent_id=cat-tekstil&q=+%C3%B6r",
       200,
       R"({"data":[{"id":"cat-tisort","name":"Tişört","parent_id":"cat-tekstil","product_count":1}],"total":1})"},
      {"?q=&parent_id=&page=2", 200, ""},
      {"?q=a&q=b", 400, "Failed to deserialize query string: duplicate field `q`"},
  };
  // The first case pins the text of this full list, so comparing other answers with it is a real
  // check.
  const std::string all = get("/api/v1/categories").body;
  for (const auto& c : cases) {
    auto a = get("/api/v1/categories" + c.query);
    EXPECT_EQ(a.status, c.status) << c.query;
    EXPECT_EQ(a.body, c.body.empty() ? all : c.body) << c.query;
  }
  // "%" is the character itself: no category's name holds it.
  EXPECT_EQ(get("/api/v1/categories?q=%25").body, R"({"data":[],"total":0})");
}

TEST_F(WarehouseRoutes, WarehouseResolutionRule) {
  // The code '1' is chosen to collide with the alias "1" for the default warehouse.
  exec("INSERT INTO warehouses (id, branch_id, code, name, is_default, is_active, created_at) VALUES "
       "('wh-one', 'branch-01', '1', 'Bir', 0, 1, 1), ('wh-off', 'branch-01', 'OFF', 'Kapalı', 0, 0, 1)");
  auto conn = inspect();
  struct Case {
    std::string text;
    std::optional<std::string> id;
  };
  // "default" in any case and "1" mean the default warehouse, and the alias wins over wh-one's
  // code. "01" is no alias, and blank texts and inactive warehouses give no id.
  const Case cases[] = {
      {"default", "wh-01"}, {" DEFAULT ", "wh-01"}, {"Default", "wh-01"}, {"1", "wh-01"},  {"D-02", "wh-02"},
      {"wh-03", "wh-03"},   {"01", std::nullopt},   {"", std::nullopt},   {"  ", std::nullopt}, {"OFF", std::nullopt},
  };
  for (const auto& c : cases) {
    auto id = queries::resolve_warehouse_id(conn, c.text);
    // The outer result tells whether the lookup ran; the inner optional is empty when no warehouse
    // matches.
    ASSERT_TRUE(id) << c.text;
    EXPECT_EQ(*id, c.id) << c.text;
  }

  // With the flagged default inactive, the earliest created active one.
  exec("UPDATE warehouses SET is_default = 0, is_active = 0 WHERE id = 'wh-01'");
  // value_or turns a failed lookup into an empty id, so it fails the comparison.
  EXPECT_EQ(queries::resolve_warehouse_id(conn, "default").value_or(std::nullopt), "wh-one");
}

}  // namespace
}  // namespace pelvaro::test
