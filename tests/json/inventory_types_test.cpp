// JSON forms of the warehouse and stock payloads and results, and the
// stock movement reason texts.
#include <gtest/gtest.h>

#include "json/types/inventory_types.hpp"
#include "test_types.hpp"

using namespace pelvaro;
using jt::call_reason;
using jt::straight_reason;

// The whole text is compared, so a renamed, reordered or dropped key fails. An empty optional must
// still appear as null, as in the row without a warehouse name, and a whole quantity keeps its
// fraction, 12.0 and not 12, because the field is a floating point number.
TEST(InventoryTypes, ResultsWriteEveryKeyInOrder) {
  // The stock figures are passed in ready made and only written out. They still agree with each
  // other: a stock of 2 with a delta of -3 gives -1, and a baseline of 10 with pending deltas of
  // -4 gives 6, whatever the previous local stock of 7 was.
  struct Case {
    std::string written;
    std::string_view expected;
  } cases[] = {
      {json::to_json(WarehouseStockRow{"ws-1", "wh-01", "Merkez Depo", "p-1", "STK-1", "Gömlek", 12.0, "ADET"}),
       R"({"id":"ws-1","warehouse_id":"wh-01","warehouse_name":"Merkez Depo","product_id":"p-1",)"
       R"("product_code":"STK-1","product_name":"Gömlek","quantity":12.0,"unit_code":"ADET"})"},
      {json::to_json(WarehouseStockRow{"ws-2", "wh-02", std::nullopt, "p-2", "STK-2", "Kemer", 2.5, "ADET"}),
       R"({"id":"ws-2","warehouse_id":"wh-02","warehouse_name":null,"product_id":"p-2",)"
       R"("product_code":"STK-2","product_name":"Kemer","quantity":2.5,"unit_code":"ADET"})"},
      {json::to_json(WarehouseRow{"wh-02", "branch-01", "D2", "Şube Depo", false, true}),
       R"({"id":"wh-02","branch_id":"branch-01","code":"D2","name":"Şube Depo","is_default":false,"is_active":true})"},
      {json::to_json(CategoryRow{"cat-1", "Üst Giyim", std::nullopt}),
       R"({"id":"cat-1","name":"Üst Giyim","parent_id":null})"},
      {json::to_json(CategoryRow{"cat-2", "Gömlek", "cat-1"}), R"({"id":"cat-2","name":"Gömlek","parent_id":"cat-1"})"},
      {json::to_json(UnitRow{"unit-adet", "Adet", "ADET"}), R"({"id":"unit-adet","name":"Adet","code":"ADET"})"},
      {json::to_json(PendingStockDelta{"mv-1", "v-1", -2, "MATRIX_ENTRY", std::nullopt, 1700000000}),
       R"({"id":"mv-1","variant_id":"v-1","delta":-2,"reason":"MATRIX_ENTRY","reference_id":null,)"
       R"("created_at":1700000000})"},
      {json::to_json(StockMovementResult{"mv-2", "v-1", -3, 2, -1, 1700000001}),
       R"({"movement_id":"mv-2","variant_id":"v-1","delta":-3,"previous_stock":2,"new_stock":-1,)"
       R"("created_at":1700000001})"},
      {json::to_json(StockReconciliationResult{"v-1", 10, -4, 7, 6, 1700000002}),
       R"({"variant_id":"v-1","server_baseline":10,"local_pending_deltas":-4,"previous_local_stock":7,)"
       R"("final_reconciled_stock":6,"reconciled_at":1700000002})"},
      {json::to_json(std::vector{StockMovementReason::Sale, StockMovementReason::Return,
                                 StockMovementReason::Adjustment, StockMovementReason::Inbound,
                                 StockMovementReason::Transfer, StockMovementReason::CountDiff}),
       R"(["SALE","RETURN","ADJUSTMENT","INBOUND","TRANSFER","COUNT_DIFF"])"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);
}

TEST(InventoryTypes, PayloadsReadBackWhatTheyWrite) {
  // Both readers, the one over a parsed document and the one straight from the text, must give
  // back an equal value. A failed ASSERT leaves only this lambda, so one bad payload does not keep
  // the later ones from being checked.
  auto check = [](const auto& x) {
    using T = std::remove_cvref_t<decltype(x)>;
    const std::string text = json::to_json(x);
    auto doc = json::parse_call_document(text);
    ASSERT_TRUE(doc) << doc.error();
    auto called = json::read<T>(*doc);
    ASSERT_TRUE(called) << called.error() << " in " << text;
    EXPECT_EQ(*called, x) << text;
    auto straight = json::read_straight<T>(text);
    ASSERT_TRUE(straight) << straight.error();
    EXPECT_EQ(*straight, x) << text;
  };
  check(BulkStockUpdateItem{"p-1", 12.5});
  check(StockTransferItemInput{"p-1", 3.0});
  check(ExecuteStockCountPayload{"wh-01", "p-1", 41.0, "Yıl sonu sayımı"});
  // A negative count is not refused by the JSON layer, and notes without a value must come back
  // without one.
  check(ExecuteStockCountPayload{"wh-01", "p-1", -0.5, std::nullopt});
}

TEST(InventoryTypes, ReadReasons) {
  using Bulk = BulkStockUpdateItem;
  using Transfer = StockTransferItemInput;
  using Count = ExecuteStockCountPayload;
  // An absent field is reported in declaration order: {} names warehouse_id, then product_id once
  // that is given, then counted_quantity. The two product keys fill one field, so giving both is a
  // duplicate, reported under product_id whichever came second. The straight reader adds the
  // place: in its row the second key spans columns 33 to 44, so column 44 is its closing quote.
  struct Case {
    // A plain function pointer lets one table mix three record types and both readers, since each
    // row names its own instantiation.
    std::string (*reason)(std::string_view);
    std::string_view input;
    // For the count, the length messages say 6 elements although an array of four reads and one of
    // three does not. The number is part of the compared text.
    std::string_view expected;  // "" = reads
  } cases[] = {
      // The transfer line's two product keys.
      {call_reason<Transfer>, R"({"productId":"p-1","quantity":2})", ""},
      {call_reason<Transfer>, R"({"product_id":"p-1","productId":"p-2","quantity":2})",
       "duplicate field `product_id`"},
      {call_reason<Transfer>, R"({"quantity":2})", "missing field `product_id`"},
      {straight_reason<Transfer>, R"({"quantity":2,"productId":"p-1","product_id":"p-2"})",
       "duplicate field `product_id` at line 1 column 44"},
      {call_reason<Transfer>, R"({"product_id":"p-1","quantity":"2"})", R"(invalid type: string "2", expected f64)"},
      {call_reason<Transfer>, R"(["p-1",2])", ""},
      {call_reason<Transfer>, R"(["p-1"])", "invalid length 1, expected struct StockTransferItemInput with 2 elements"},
      {call_reason<Transfer>, R"(["p-1",2,3])", "invalid length 3, expected fewer elements in array"},
      {call_reason<Transfer>, R"("p-1")", R"(invalid type: string "p-1", expected struct StockTransferItemInput)"},
      {call_reason<Bulk>, R"({"product_id":"p-1","quantity":null})", "invalid type: null, expected f64"},
      {call_reason<Bulk>, R"({"productId":"p-1","quantity":1})", "missing field `product_id`"},
      {call_reason<Bulk>, "[]", "invalid length 0, expected struct BulkStockUpdateItem with 2 elements"},
      {call_reason<Bulk>, "7", "invalid type: integer `7`, expected struct BulkStockUpdateItem"},
      // The count: notes may be null but not left off the array.
      {call_reason<Count>, R"(["wh-01","p-1",4])",
       "invalid length 3, expected struct ExecuteStockCountPayload with 6 elements"},
      {call_reason<Count>, R"(["wh-01","p-1",4,null])", ""},
      {call_reason<Count>, R"({"warehouse_id":"wh-01","product_id":"p-1","counted_quantity":4})", ""},
      {call_reason<Count>, "{}", "missing field `warehouse_id`"},
      {call_reason<Count>, R"({"warehouse_id":"wh-01"})", "missing field `product_id`"},
      {call_reason<Count>, R"({"warehouse_id":"wh-01","product_id":"p-1"})", "missing field `counted_quantity`"},
      {call_reason<Count>, R"({"warehouse_id":"wh-01","product_id":"p-1","counted_quantity":4,"notes":1})",
       "invalid type: integer `1`, expected a string"},
      {call_reason<Count>, "[]", "invalid length 0, expected struct ExecuteStockCountPayload with 6 elements"},
      {call_reason<Count>, "true", "invalid type: boolean `true`, expected struct ExecuteStockCountPayload"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.reason(c.input), c.expected) << "input: " << c.input;

  // The table shows only that this text reads. Here the values are checked too: productId must
  // land in the product_id field and the integer 2 must become 2.0.
  auto line = json::read<Transfer>(*json::parse_call_document(R"({"productId":"p-1","quantity":2})"));
  ASSERT_TRUE(line) << line.error();
  // The extra parentheses keep the macro from taking the comma inside the braces as the start of
  // another argument.
  EXPECT_EQ(*line, (Transfer{"p-1", 2.0}));
}

TEST(InventoryTypes, StockMovementReasonTexts) {
  using R = StockMovementReason;
  // Matching ignores case and nothing else: surrounding blanks are not trimmed and a hyphen does
  // not stand for the underscore. Whatever is not recognised, the empty text included, becomes
  // Sale with no error, so a caller cannot tell a misspelt reason from a real sale.
  struct Case {
    std::string_view text;
    R reason;
  } cases[] = {
      {"RETURN", R::Return},       {"return", R::Return},         {"Inbound", R::Inbound},
      {"inbound", R::Inbound},  // root-locale mapping: "i" -> "I", not "İ"
      {"transfer", R::Transfer},   {"adjustment", R::Adjustment}, {"count_diff", R::CountDiff},
      {"COUNT_DIFF", R::CountDiff}, {"SALE", R::Sale},            {"sale", R::Sale},
      {"", R::Sale},               {" RETURN", R::Sale},          {"RETURN ", R::Sale},
      {"İADE", R::Sale},           {"MATRIX_ENTRY", R::Sale},     {"COUNT-DIFF", R::Sale},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_stock_movement_reason(c.text), c.reason) << c.text;

  // The enumerators are listed by hand, so a new one is covered only once it is added here.
  for (R r : {R::Sale, R::Return, R::Adjustment, R::Inbound, R::Transfer, R::CountDiff}) {
    // If the parser did not know the text of one of the other five reasons, it would come back as
    // Sale and fail here.
    EXPECT_EQ(parse_stock_movement_reason(stock_movement_reason_text(r)), r);
    EXPECT_EQ(json::to_json(r), "\"" + std::string(stock_movement_reason_text(r)) + "\"");
  }
}
