// JSON forms of the model matrix: the batch request with its cells, and the
// model, variant and batch answers.
#include <gtest/gtest.h>

#include "json/types/matrix_types.hpp"
#include "test_types.hpp"

using namespace pelvaro;
using jt::call_reason;

// Pins the exact JSON text that the matrix records write and the exact reason texts given when a
// batch request cannot be read. The tests cover the two directions and then the faults: records
// are written and compared with literal text, a request is written, parsed and read back to an
// equal value, and a table of inputs is checked against the reader's messages. Reading has two
// steps, since a call document is parsed first and then read into a type. Each test builds its own
// values, so their order does not matter.
TEST(MatrixTypes, ResultsWriteEveryKeyInOrder) {
  // The values are given by position, so they follow the member order of the record: 129900 comes
  // out as base_price, 1000 as tax_rate, 3 as variant_count and 17 as total_stock.
  ProductModelSummary model{"tpl-1", "MDL-01", "Keten Gömlek", "Marka", "2025 Yaz", 129900, 1000, 3, 17};
  // Brand, season and the two counts are left at their defaults. The expected text shows the
  // difference: the unset texts are written as null with their keys kept, and the counts as 0.
  ProductModelSummary bare{.id = "tpl-2", .model_code = "MDL-02", .name = "Etek", .base_price = 50000, .tax_rate = 1000};
  MatrixVariantSummary red_m{"v-1", "MDL-01-KIRMIZI-M", "2000000000015", "Kırmızı", "M", 5};
  // Empty strings here must come out as "" and not as null, unlike the unset brand of the bare
  // model.
  MatrixVariantSummary unknown{"v-2", "MDL-01-X", "", "", "", 0};
  MatrixTemplateInfo matrix{bare, {red_m, unknown}, {"Kırmızı"}, {"M"}};
  // The rows also fix the defaults of an empty batch result: success is true, the list is [] and
  // duration_ms is written as 0.0, so a whole number of milliseconds still reads as a floating
  // point value.
  struct Case {
    std::string written;
    std::string_view expected;
  } cases[] = {
      {json::to_json(model),
       R"({"id":"tpl-1","model_code":"MDL-01","name":"Keten Gömlek","brand":"Marka","season":"2025 Yaz",)"
       R"("base_price":129900,"tax_rate":1000,"variant_count":3,"total_stock":17})"},
      {json::to_json(bare),
       R"({"id":"tpl-2","model_code":"MDL-02","name":"Etek","brand":null,"season":null,"base_price":50000,)"
       R"("tax_rate":1000,"variant_count":0,"total_stock":0})"},
      {json::to_json(unknown),
       R"({"variant_id":"v-2","sku":"MDL-01-X","barcode":"","color":"","size":"","stock_quantity":0})"},
      {json::to_json(matrix),
       R"({"template":{"id":"tpl-2","model_code":"MDL-02","name":"Etek","brand":null,"season":null,)"
       R"("base_price":50000,"tax_rate":1000,"variant_count":0,"total_stock":0},)"
       R"("existing_variants":[{"variant_id":"v-1","sku":"MDL-01-KIRMIZI-M","barcode":"2000000000015",)"
       R"("color":"Kırmızı","size":"M","stock_quantity":5},{"variant_id":"v-2","sku":"MDL-01-X","barcode":"",)"
       R"("color":"","size":"","stock_quantity":0}],"available_colors":["Kırmızı"],"available_sizes":["M"]})"},
      {json::to_json(BatchCreateVariantsResult{true, 1, 5, 12.5, {red_m}}),
       R"({"success":true,"total_processed":1,"total_stock_added":5,"duration_ms":12.5,)"
       R"("updated_variants":[{"variant_id":"v-1","sku":"MDL-01-KIRMIZI-M","barcode":"2000000000015",)"
       R"("color":"Kırmızı","size":"M","stock_quantity":5}]})"},
      {json::to_json(BatchCreateVariantsResult{}),
       R"({"success":true,"total_processed":0,"total_stock_added":0,"duration_ms":0.0,"updated_variants":[]})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);
}

TEST(MatrixTypes, RequestReadsBackWhatItWrites) {
  // The first cell fills all four optional values and the second leaves them empty. The spaces
  // around Mavi and the quantity of -3 must survive the trip, so reading may neither trim text nor
  // refuse negative amounts.
  BatchCreateVariantsRequest request{
      "tpl-1",
      {MatrixVariantInput{"Kırmızı", "M", 5, 52000, 139900, "OZEL-SKU", "8690000000028"},
       MatrixVariantInput{" Mavi ", "L", -3, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}};
  // The second request has no cells, which checks that an empty list comes back as an empty list.
  for (const auto& x : {request, BatchCreateVariantsRequest{"tpl-2", {}}}) {
    const std::string text = json::to_json(x);
    // This parser sorts keys, so a cell's quantity reaches the reader before its size, although
    // the array form below has size first. The round trip holds only if fields are matched by key.
    auto doc = json::parse_call_document(text);
    // ASSERT leaves the test on failure, so the dereference below is reached only with a parsed
    // document.
    ASSERT_TRUE(doc) << doc.error();
    auto called = json::read<BatchCreateVariantsRequest>(*doc);
    ASSERT_TRUE(called) << called.error() << " in " << text;
    EXPECT_EQ(*called, x) << text;
  }

  // The same cells in array form, the optional elements null.
  auto doc = json::parse_call_document(
      R"(["tpl-1",[["Kırmızı","M",5,52000,139900,"OZEL-SKU","8690000000028"],[" Mavi ","L",-3,null,null,null,null]]])");
  ASSERT_TRUE(doc) << doc.error();
  auto arrays = json::read<BatchCreateVariantsRequest>(*doc);
  ASSERT_TRUE(arrays) << arrays.error();
  // Elements are matched by position, so this equality also pins the field order: 52000 is the
  // fourth element and must land where the first cell holds its fourth value.
  EXPECT_EQ(*arrays, request);
}

// A faulty value wins over a missing key: with a quantity of 2.0 and no size, the reason is about
// 2.0. In the array form all seven elements must be present, null or not, so six fail as too
// short, while eight fail with a different text that asks for fewer elements.
TEST(MatrixTypes, ReadReasons) {
  using Cell = MatrixVariantInput;
  using Request = BatchCreateVariantsRequest;
  struct Case {
    // A pointer to one instantiation of call_reason, which lets rows for cells and rows for whole
    // requests share one table.
    std::string (*reason)(std::string_view);
    std::string_view input;
    std::string_view expected;  // "" = reads
  } cases[] = {
      {call_reason<Cell>, R"({"color":"A","size":"M","quantity":-3})", ""},
      {call_reason<Cell>,
       R"({"color":"A","size":"M","quantity":1,"cost_price_kurus":null,"price_override_kurus":null,)"
       R"("custom_sku":null,"custom_barcode":null})",
       ""},
      {call_reason<Cell>, R"({"color":"A","size":"M","quantity":2.0})",
       "invalid type: floating point `2.0`, expected i64"},
      {call_reason<Cell>, R"({"color":"A","quantity":2.0})", "invalid type: floating point `2.0`, expected i64"},
      {call_reason<Cell>, R"({"quantity":2})", "missing field `color`"},
      {call_reason<Cell>, R"({"color":"A","quantity":2})", "missing field `size`"},
      {call_reason<Cell>, R"({"color":"A","size":"M"})", "missing field `quantity`"},
      {call_reason<Cell>, R"({"color":null,"size":"M","quantity":1})", "invalid type: null, expected a string"},
      {call_reason<Cell>, R"(["A","M",1,null,null,null,null])", ""},
      {call_reason<Cell>, R"(["A","M",1,null,null,null])",
       "invalid length 6, expected struct MatrixVariantInput with 7 elements"},
      {call_reason<Cell>, "[]", "invalid length 0, expected struct MatrixVariantInput with 7 elements"},
      {call_reason<Cell>, R"(["A","M",1,null,null,null,null,null])",
       "invalid length 8, expected fewer elements in array"},
      {call_reason<Request>, R"({"template_id":"tpl-1","variants":[]})", ""},
      {call_reason<Request>, "{}", "missing field `template_id`"},
      {call_reason<Request>, R"({"template_id":"tpl-1"})", "missing field `variants`"},
      {call_reason<Request>, R"({"template_id":"tpl-1","variants":null})", "invalid type: null, expected a sequence"},
      {call_reason<Request>, R"({"template_id":"tpl-1","variants":[{"color":"A","size":"M","quantity":1},"x"]})",
       R"(invalid type: string "x", expected struct MatrixVariantInput)"},
      {call_reason<Request>, R"(["tpl-1"])", "invalid length 1, expected struct BatchCreateVariantsRequest with 2 elements"},
      {call_reason<Request>, R"(["tpl-1",[],1])", "invalid length 3, expected fewer elements in array"},
      {call_reason<Request>, R"("tpl-1")", R"(invalid type: string "tpl-1", expected struct BatchCreateVariantsRequest)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.reason(c.input), c.expected) << "input: " << c.input;

  // The cell has 3 elements where the record has 7, and it sits two lists deep inside the
  // argument.
  auto doc = json::parse_call_document(R"({"request":{"template_id":"tpl-1","variants":[["A","M",1]]}})");
  ASSERT_TRUE(doc) << doc.error();
  // Takes the whole argument document and picks the key itself. The command name does not appear
  // in this message, which names only the argument and the 3 elements found.
  auto r = json::read_argument<Request>(*doc, "batch_create_matrix_variants", "request");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "Geçersiz argüman: `request` alanında liste 3 öğeli geldi, öğe sayısı uymuyor");
}
