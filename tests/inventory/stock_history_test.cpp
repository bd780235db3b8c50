/*
 * Checks the answer of get_stock_history for one variant: its JSON shape, its order and how it
 * treats the limit. The fixture writes 27 movements straight into the table, so the read command
 * is tested without the commands that normally record them. One test then compares a short answer
 * in full and counts the entries of longer ones.
 */
#include <gtest/gtest.h>

#include "support/catalog_seed.hpp"
#include "support/core_fixture.hpp"

namespace pelvaro {
namespace {

class StockHistoryTest : public test::CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // The template goes in before the variant that refers to it by template_id.
    std::string sql = test::model_sql({.id = "tm", .model_code = "M", .name = "Ceket"}) +
                      test::variant_sql({.id = "v-1", .template_id = "tm", .sku = "S"});
    // 25 movements, one a second from 1000; two more share second 2000.
    for (int i = 0; i < 25; ++i)
      sql += fmt::format(
          "INSERT INTO stock_movements (id, variant_id, delta, reason, reference_id, created_at) VALUES "
          "('m{:02}', 'v-1', {}, 'ADJUSTMENT', 'ref', {});",
          i, i, 1000 + i);
    // The shared second is later than the other 25, so these two lead the history and show how a
    // tie is ordered.
    sql += "INSERT INTO stock_movements (id, variant_id, delta, reason, reference_id, created_at) VALUES "
           "('mx-a', 'v-1', -1, 'SALE', NULL, 2000), ('mx-b', 'v-1', 5, 'MATRIX_ENTRY', 'tm', 2000);";
    exec(sql);
  }
  // Finds each `{"id":"`, which is 7 characters long, and takes the text up to the next quote.
  static std::vector<std::string> ids(const std::string& json) {
    std::vector<std::string> out;
    for (auto at = json.find(R"({"id":")"); at != std::string::npos; at = json.find(R"({"id":")", at + 1))
      out.push_back(json.substr(at + 7, json.find('"', at + 7) - at - 7));
    return out;
  }
};

TEST_F(StockHistoryTest, NewestFirstWithTheLimit) {
  auto first = ok("get_stock_history", R"({"variantId":"v-1","limit":3})");
  // mx-b precedes mx-a although both are at 2000; next comes m24, at 1000 + 24.
  EXPECT_EQ(first, R"([{"id":"mx-b","variant_id":"v-1","delta":5,"reason":"MATRIX_ENTRY","reference_id":"tm",)"
                   R"("created_at":2000},{"id":"mx-a","variant_id":"v-1","delta":-1,"reason":"SALE",)"
                   R"("reference_id":null,"created_at":2000},{"id":"m24","variant_id":"v-1","delta":24,)"
                   R"("reason":"ADJUSTMENT","reference_id":"ref","created_at":1024}])");
  // A missing or null limit gives 20, and 0 gives none. 100 and 2^64 - 1 both give all 27.
  struct Case {
    std::string args;
    std::size_t count;
  } cases[] = {{R"({"variantId":"v-1"})", 20},
               {R"({"variantId":"v-1","limit":null})", 20},
               {R"({"variantId":"v-1","limit":0})", 0},
               {R"({"variantId":"v-1","limit":100})", 27},
               {R"({"variantId":"v-1","limit":18446744073709551615})", 27},
               {R"({"variantId":"v-9"})", 0}};
  for (const auto& c : cases) EXPECT_EQ(ids(ok("get_stock_history", c.args)).size(), c.count) << c.args;
  // rfind from position 0 yields 0 only for a prefix, so the detail after the colon is left open.
  for (const char* bad : {R"({"variantId":"v-1","limit":-1})", R"({"variantId":"v-1","limit":1.5})"})
    EXPECT_EQ(fails("get_stock_history", bad).rfind("invalid args `limit` for command `get_stock_history`: ", 0), 0u)
        << bad;
}

}  // namespace
}  // namespace pelvaro
