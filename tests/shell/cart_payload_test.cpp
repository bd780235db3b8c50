// broadcast_cart_to_customer: the strict reading of the snapshot and the
// event it becomes.
#include <gtest/gtest.h>

#include <mutex>

#include "core/dispatcher.hpp"

namespace pelvaro::core {
namespace {

// Keeps emitted events in order. A rejected snapshot must leave the list empty, an accepted one
// adds exactly one entry.
struct RecordingApp : platform::AppHandle {
  std::vector<std::pair<std::string, std::string>> events;
  void emit(std::string_view event, std::string payload_json) override {
    events.emplace_back(std::string(event), std::move(payload_json));
  }
};

// Finds the command by name in the real table and runs it with args as its JSON text. The result
// starts out as the error "no answer", so a command that never replies counts as a failure. It is
// returned straight after run_entry, so the reply has to arrive before that call ends.
Outcome broadcast(RecordingApp& app, const std::string& args) {
  const CommandEntry* entry = nullptr;
  for (const auto& e : command_table()) {
    if (e.name == "broadcast_cart_to_customer") entry = &e;
  }
  Outcome out = std::unexpected(std::string("no answer"));
  Reply reply{[&](std::string json) { out = std::move(json); }, [&](std::string e) { out = std::unexpected(std::move(e)); }};
  run_entry(*entry, StateRegistry{}, Payload{args, false}, &app, reply);
  return out;
}

const std::string kItem =
    R"({"line_id":"l-1","sku":"SKU-1","product_name":"Kazak","quantity":2,"unit_price_kurus":25000,)"
    R"("line_total_kurus":50000,"tax_rate":1000,"variant_details":"Mavi / L"})";
const std::string kTotals =
    R"({"gross_total_kurus":50000,"discount_total_kurus":0,"vat_total_kurus":4545,"net_total_kurus":50000})";

// Splices raw JSON text: items is a whole array, while extra and timestamp bring their own leading
// comma. An empty timestamp leaves the key out altogether.
std::string payload_with(const std::string& items, const std::string& extra = "",
                         const std::string& timestamp = R"(,"timestamp":1700000000)") {
  return R"({"payload":{"is_cart_empty":false,"items":)" + items + R"(,"totals":)" + kTotals +
         R"(,"store_name":"Mağaza","cashier_name":"Kasa #1")" + timestamp + extra + "}}";
}

// Swaps the raw text of one value in kItem: quantity with "2.0" turns "quantity":2, into
// "quantity":2.0, and leaves the rest. The key must be present, and its old value must hold no
// comma or closing brace, because the first of these ends the cut. The new text may itself carry
// more keys, as the "extra key" row does.
std::string item_with(const std::string& key, const std::string& value) {
  std::string item = kItem;
  const std::string needle = "\"" + key + "\":";
  const std::size_t at = item.find(needle) + needle.size();
  const std::size_t end = item.find_first_of(",}", at);
  return item.replace(at, end - at, value);
}

constexpr const char* kPrefix = "Geçersiz argüman: `payload`";

TEST(shell_cart_payload, ReadingTable) {
  std::string deep = "1";
  // Wraps the 1 in 2000 arrays. It is sent under an unknown key, so the row shows that ignored
  // values are still held to the nesting limit.
  for (int i = 0; i < 2000; ++i) deep = "[" + deep + "]";
  const std::string big_name(1 << 20, 'x');
  struct Case {
    std::string name;
    std::string args;
    std::string error;  // empty: accepted
  };
  // Numbers are judged by how they are written: 2.0 and 1e3 are refused as quantities though both
  // are whole, while -1 passes. The timestamp may be 0 but not -5. In the array form the fields go
  // by position, with null standing for the last scanned item. Unknown keys are accepted in an
  // item and in the payload.
  const std::vector<Case> cases = {
      {"object", payload_with("[" + kItem + "]"), ""},
      {"empty cart", R"({"payload":{"is_cart_empty":true,"items":[],"totals":)" + kTotals +
                         R"(,"last_scanned_item":null,"store_name":"","cashier_name":"","timestamp":0}})", ""},
      {"array form",
       R"({"payload":[false,[)" + kItem + R"(],)" + kTotals + R"(,null,"Mağaza","Kasa #1",1700000000]})", ""},
      {"short array", R"({"payload":[false,[],)" + kTotals + "]}",
       "liste 3 öğeli geldi, öğe sayısı uymuyor"},
      {"no timestamp", payload_with("[" + kItem + "]", "", ""), "`timestamp` eksik"},
      {"quantity 2.0", payload_with("[" + item_with("quantity", "2.0") + "]"), "ondalıklı sayı"},
      {"quantity -1", payload_with("[" + item_with("quantity", "-1") + "]"), ""},
      {"quantity fraction", payload_with("[" + item_with("quantity", "1.5") + "]"), "ondalıklı sayı"},
      {"quantity exponent", payload_with("[" + item_with("quantity", "1e3") + "]"), "ondalıklı sayı"},
      {"negative timestamp", payload_with("[" + kItem + "]", "", R"(,"timestamp":-5)"), "arasında bir tam sayı bekleniyordu, -5 geldi"},
      {"extra key", payload_with("[" + item_with("sku", R"("SKU-1","variant_id":"v-9")") + "]", R"(,"extra":[1])"), ""},
      {"deep nesting", payload_with("[" + kItem + "]", R"(,"extra":)" + deep), "ham bayt"},
      {"big name", payload_with("[" + item_with("product_name", "\"" + big_name + "\"") + "]"), ""},
      {"text quantity", payload_with("[" + item_with("quantity", "\"2\"") + "]"), "bekleniyordu, metin geldi"},
      {"not a record", R"({"payload":"sepet"})", "bekleniyordu, metin geldi"},
      {"missing payload", "{}", "eksik (broadcast_cart_to_customer komutu bu değeri bekliyor)"},
  };
  for (const auto& c : cases) {
    RecordingApp app;
    Outcome r = broadcast(app, c.args);
    if (c.error.empty()) {
      EXPECT_TRUE(r) << c.name << ": " << (r ? "" : r.error().substr(0, 200));
      if (r) {
        EXPECT_EQ(*r, "true") << c.name;
      }
      EXPECT_EQ(app.events.size(), 1u) << c.name;
    } else {
      // Stops the test here if the snapshot was accepted, since error() may be read on a failed
      // result only.
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error().rfind(kPrefix, 0), 0u) << c.name << ": " << r.error().substr(0, 200);
      EXPECT_NE(r.error().find(c.error), std::string::npos) << c.name << ": " << r.error().substr(0, 200);
      EXPECT_TRUE(app.events.empty()) << c.name;
    }
  }
}

TEST(shell_cart_payload, EventKeepsTheFixedKeyOrder) {
  RecordingApp app;
  // Keys given out of order, with extras and an absent optional.
  const std::string args =
      R"({"payload":{"timestamp":1700000000,"cashier_name":"Kasa #1","store_name":"Mağaza","x":1,)"
      R"("totals":{"net_total_kurus":4,"vat_total_kurus":3,"discount_total_kurus":2,"gross_total_kurus":1},)"
      R"("items":[{"tax_rate":1000,"variant_id":"v","line_total_kurus":-50,"unit_price_kurus":25,)"
      R"("quantity":-1,"product_name":"Kazak \"</script>\u2028","sku":"S","line_id":"l"}],"is_cart_empty":false}})";
  ASSERT_TRUE(broadcast(app, args));
  ASSERT_EQ(app.events.size(), 1u);
  EXPECT_EQ(app.events[0].first, "customer_cart_update");
  EXPECT_EQ(app.events[0].second,
            "{\"is_cart_empty\":false,\"items\":[{\"line_id\":\"l\",\"sku\":\"S\",\"product_name\":\"Kazak "
            "\\\"</script>\u2028\",\"quantity\":-1,\"unit_price_kurus\":25,\"line_total_kurus\":-50,\"tax_rate\":1000,"
            "\"variant_details\":null}],\"totals\":{\"gross_total_kurus\":1,\"discount_total_kurus\":2,"
            "\"vat_total_kurus\":3,\"net_total_kurus\":4},\"last_scanned_item\":null,\"store_name\":\"Mağaza\","
            "\"cashier_name\":\"Kasa #1\",\"timestamp\":1700000000}");
}

}  // namespace
}  // namespace pelvaro::core
