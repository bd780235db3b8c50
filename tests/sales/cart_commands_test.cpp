/*
 * Calls the cart commands by name with JSON arguments and compares their answers as whole strings,
 * so key order and number format count as well as the values. One test covers the totals and their
 * error texts, one takes a stored draft through saving, failing, emptying and clearing, and one
 * sends overlapping writes to check that the last one sent wins. The draft tests also query the
 * draft tables directly, to see what was really stored.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <future>

#include "support/core_fixture.hpp"

namespace pelvaro {
namespace {

using test::CoreFixture;

// Builds one cart line, deriving the variant, SKU and name from the id. The keys stand in the
// order load_draft_cart writes them, because the round trip compares its answer with this very
// text. Doubled braces are literal braces to fmt.
std::string line_json(const std::string& id, std::int64_t price, std::int64_t qty, std::int64_t rate,
                      std::int64_t discount = 0) {
  return fmt::format(
      R"({{"line_id":"{0}","variant_id":"var-{0}","sku":"SKU-{0}","product_name":"Ürün {0}","unit_price":{1},"quantity":{2},"tax_rate":{3},"line_discount":{4}}})",
      id, price, qty, rate, discount);
}

class CartCommandsTest : public CoreFixture {};

TEST_F(CartCommandsTest, CalculateCartAnswersTheTotalsObject) {
  const std::string args = "{\"lines\":[" + line_json("A", 1000, 3, 2000) + "," + line_json("B", 500, 1, 1000, 50) + "," +
                           line_json("C", 999, 1, 2000) + "],\"globalDiscount\":100}";
  // After line discounts the lines are worth 3000, 450 and 999, together 4449. The global 100
  // splits into 67, 10 and 23; plain rounding would give C 22, but the shares must add up to 100.
  // Tax follows the group: 3909 at 20% leaves 3257.5, rounded to 3258. Line A takes 2444 and C
  // 814, though C alone would round to 813, so that the lines add up to their group. Groups are
  // listed by rising rate, not in line order.
  EXPECT_EQ(ok("calculate_cart", args),
            R"({"gross_total":4499,"line_discounts_total":50,"global_discount":100,"total_discount":150,"net_total":4349,)"
            R"("tax_exclusive_total":3658,"tax_total":691,"tax_groups":[)"
            R"({"tax_rate":1000,"tax_rate_percent":"%10","gross_amount":500,"discount_amount":60,"net_amount":440,"taxable_amount":400,"tax_amount":40},)"
            R"({"tax_rate":2000,"tax_rate_percent":"%20","gross_amount":3999,"discount_amount":90,"net_amount":3909,"taxable_amount":3258,"tax_amount":651}],)"
            R"("lines":[{"line_id":"A","variant_id":"var-A","sku":"SKU-A","product_name":"Ürün A","unit_price":1000,"quantity":3,"gross_amount":3000,)"
            R"("line_discount":0,"proportional_discount":67,"total_discount":67,"net_amount":2933,"tax_rate":2000,"taxable_amount":2444,"tax_amount":489},)"
            R"({"line_id":"B","variant_id":"var-B","sku":"SKU-B","product_name":"Ürün B","unit_price":500,"quantity":1,"gross_amount":500,)"
            R"("line_discount":50,"proportional_discount":10,"total_discount":60,"net_amount":440,"tax_rate":1000,"taxable_amount":400,"tax_amount":40},)"
            R"({"line_id":"C","variant_id":"var-C","sku":"SKU-C","product_name":"Ürün C","unit_price":999,"quantity":1,"gross_amount":999,)"
            R"("line_discount":0,"proportional_discount":23,"total_discount":23,"net_amount":976,"tax_rate":2000,"taxable_amount":814,"tax_amount":162}]})");

  // The first case breaks two rules at once, no lines and a negative discount, and the empty cart
  // is the one reported. A discount of 101 on a cart of 100 is the smallest that goes over. A line
  // holding only line_id is refused for variant_id, the first field it lacks.
  struct Case { std::string args; std::string error; };
  const Case cases[] = {
      {R"({"lines":[],"globalDiscount":-1})", "Sepet boş olamaz"},
      {"{\"lines\":[" + line_json("A", 100, 1, 2000) + "],\"globalDiscount\":101}",
       "İskonto tutarı (101 kr) sepet tutarını (100 kr) aşamaz"},
      {"{\"lines\":[" + line_json("A", 100, 1, 1234567) + "],\"globalDiscount\":0}",
       "Geçersiz vergi oranı: 1234567 bps tanınmıyor"},
      {R"({"lines":[{"line_id":"A"}],"globalDiscount":0})",
       "Geçersiz argüman: `lines` alanında `variant_id` eksik"},
      {"{\"lines\":[" + line_json("A", 100, 1, 2000) + "]}",
       "Geçersiz argüman: `globalDiscount` eksik (calculate_cart komutu bu değeri bekliyor)"},
  };
  for (const auto& c : cases) EXPECT_EQ(fails("calculate_cart", c.args), c.error) << c.args;
}

TEST_F(CartCommandsTest, DraftCartRoundTrip) {
  EXPECT_EQ(ok("load_draft_cart"), "null");
  const std::string lines = line_json("L1", 100, 1, 2000) + "," + line_json("L2", 200, 2, 1000, 5);
  EXPECT_EQ(ok("save_draft_cart", "{\"items\":[" + lines + "],\"globalDiscount\":-100}"), "null");
  // The save time comes from the clock, so it is read back from the stored rows and put into the
  // expected text.
  const std::string saved_at = query_text("SELECT created_at FROM draft_cart_items LIMIT 1");
  EXPECT_EQ(ok("load_draft_cart"),
            "{\"items\":[" + lines + "],\"global_discount\":-100,\"updated_at\":" + saved_at + ",\"sale_id\":null}");

  // A failing save keeps the draft as it was.
  EXPECT_EQ(fails("save_draft_cart", "{\"items\":[" + line_json("X", 1, 1, 0) + "," + line_json("X", 1, 1, 0) +
                                         "],\"globalDiscount\":7}"),
            "SQLite Veritabanı Hatası: Bu kimlik ya da numara başka bir kayıtta zaten kullanılıyor (draft_cart_items.line_id). Farklı bir değerle yeniden deneyin.");
  EXPECT_EQ(ok("load_draft_cart"),
            "{\"items\":[" + lines + "],\"global_discount\":-100,\"updated_at\":" + saved_at + ",\"sale_id\":null}");

  // Saving no items amounts to clearing: the discount of 500 does not leave a draft behind.
  EXPECT_EQ(ok("save_draft_cart", R"({"items":[],"globalDiscount":500})"), "null");
  EXPECT_EQ(ok("load_draft_cart"), "null");
  EXPECT_EQ(ok("save_draft_cart", "{\"items\":[" + lines + "],\"globalDiscount\":1}"), "null");
  EXPECT_EQ(ok("clear_draft_cart"), "null");
  EXPECT_EQ(ok("load_draft_cart"), "null");
  // Clearing must remove the meta row too, not just the items.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM draft_cart_meta"), 0);
}

// Calls sent one after another without waiting: a large save parsed slowly
// must not overtake a later small one, nor a later clear.
TEST_F(CartCommandsTest, DraftWritesPersistInArrivalOrder) {
  // The 400 lines make the early saves far slower to parse than the single line that follows them.
  std::string big;
  for (int i = 0; i < 400; ++i) big += (i ? "," : "") + line_json("B" + std::to_string(i), 100, 1, 2000);
  const std::string small = line_json("last", 1, 1, 0);
  for (int round = 0; round < 10; ++round) {
    // Even rounds end with the small save and odd ones with a clear, so each kind of last write is
    // tried five times.
    const bool end_with_clear = round % 2 == 1;
    std::vector<std::future<core::Outcome>> answers;
    auto send = [&](std::string name, std::string args) {
      // Both callbacks hold the same promise, and whichever runs settles it; shared ownership
      // keeps it alive after send returns.
      auto settled = std::make_shared<std::promise<core::Outcome>>();
      answers.push_back(settled->get_future());
      core::Reply reply{[settled](std::string json) { settled->set_value(std::move(json)); },
                        [settled](std::string error) { settled->set_value(std::unexpected(std::move(error))); }};
      ASSERT_TRUE(core_->dispatcher().dispatch(name, core::Payload{std::move(args), false}, &app_, std::move(reply)));
    };
    for (int k = 0; k < 4; ++k) send("save_draft_cart", "{\"items\":[" + big + "],\"globalDiscount\":9}");
    send("save_draft_cart", "{\"items\":[" + small + "],\"globalDiscount\":1}");
    if (end_with_clear) send("clear_draft_cart", "{}");
    // Waiting for every answer comes first, since reading the tables earlier could catch a write
    // still under way.
    for (auto& a : answers) ASSERT_TRUE(a.get());
    if (end_with_clear) {
      EXPECT_EQ(ok("load_draft_cart"), "null") << round;
    } else {
      // A count of 1 shows that the small save replaced the 400 lines instead of adding to them,
      // and that no big save landed after it.
      EXPECT_EQ(query_int("SELECT COUNT(*) FROM draft_cart_items"), 1) << round;
      EXPECT_EQ(query_text("SELECT line_id FROM draft_cart_items"), "last") << round;
    }
  }
}

}  // namespace
}  // namespace pelvaro
