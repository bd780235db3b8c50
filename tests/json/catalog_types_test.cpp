// JSON forms of the simple-product payloads and results.
#include <gtest/gtest.h>

#include <map>

#include "json/types/catalog_types.hpp"
#include "test_types.hpp"

using namespace pelvaro;
using jt::call_reason;

namespace {

// A full CreateProductPayload as key -> JSON text, in field order.
const std::vector<std::pair<std::string, std::string>> kCreateFields = {
    {"id", R"("p-1")"},
    {"product_type", R"("SIMPLE")"},
    {"code", R"("STK-1")"},
    {"name", R"("Gömlek")"},
    {"category_id", R"("cat-1")"},
    {"brand_id", "null"},
    {"unit_id", R"("unit-adet")"},
    {"vat_rate", "1000"},
    {"purchase_price", "45000"},
    {"sale_price", "89990"},
    {"min_stock_level", "5"},
    {"barcodes", R"(["8690000000011"])"},
    {"initial_stock", "12.5"},
    {"warehouse_id", R"("wh-01")"},
};

// The payload as an object, with some keys replaced; an empty replacement
// drops the key.
std::string object(const std::map<std::string, std::string>& changes = {}) {
  // The text is put together by hand, so a replacement can be JSON of a wrong kind, which a typed
  // payload could not express. Replacements are JSON text: null is "null" and an empty string is a
  // pair of quotes.
  std::string out = "{";
  for (const auto& [key, value] : kCreateFields) {
    // Only keys from the table are looked up; a change under some other name has no effect, so a
    // misspelt key would silently test the unchanged payload.
    auto it = changes.find(key);
    const std::string& v = it == changes.end() ? value : it->second;
    if (v.empty()) continue;
    // Looks at what has been written, not at the position, because the first keys may have been
    // dropped: without id the object must start with product_type and no comma.
    if (out.size() > 1) out += ",";
    out += "\"" + key + "\":" + v;
  }
  return out + "}";
}

// The payload in array form cut to its first n elements (more than 14: padded with null).
std::string array(std::size_t n) {
  std::string out = "[";
  // n = 0 gives "[]". n = 15 gives the 14 values and one null, which is what the tests for too
  // many elements need.
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += ",";
    out += i < kCreateFields.size() ? kCreateFields[i].second : "null";
  }
  return out + "]";
}

}  // namespace

TEST(CatalogTypes, ResultsWriteEveryKeyInOrder) {
  // Filled by position, so a field moved or added in the struct shifts these values. The next row
  // names its fields and shows the defaults instead: is_active is true without being set, and the
  // names and barcode come out as null.
  ProductListRow full{"p-1", "SIMPLE", "STK-1", "Gömlek", "cat-1", "Üst Giyim", "br-1", "Marka", "unit-adet",
                      "ADET", 1000, 45000, 89990, 5.0, false, true, 12.0, "8690000000011", 1700000000, 1700000100};
  ProductListRow bare{.id = "p-2", .product_type = "SIMPLE", .code = "STK-2", .name = "Kemer", .unit_id = "unit-adet"};
  // The second refusal has no field name, which is written as "field":null. The result with two
  // created products further down sets no refusals at all and still writes an empty list.
  BulkCreateResult refused{0, {}, {"1. satır: Ürün adı boş olamaz", "2. satır (A): Depo bulunamadı: wh-9"},
                           {{1, "name", "Ürün adı boş olamaz"}, {2, std::nullopt, "Depo bulunamadı: wh-9"}}};
  // A simple product stands in the cart as its own variant, with the same id as variant and
  // template. attribute_values is a string that happens to hold JSON, so it is written in quotes
  // as "{}" and not as a nested object.
  CartVariantInfo simple{"p-1", "p-1", "STK-1", "Gömlek", "Marka", "Genel", "STK-1", "8690000000011", "{}",
                         1000, 45000, 89990, 2};
  struct Case {
    std::string written;
    std::string_view expected;
  } cases[] = {
      {json::to_json(full),
       R"({"id":"p-1","product_type":"SIMPLE","code":"STK-1","name":"Gömlek","category_id":"cat-1",)"
       R"("category_name":"Üst Giyim","brand_id":"br-1","brand_name":"Marka","unit_id":"unit-adet",)"
       R"("unit_code":"ADET","vat_rate":1000,"purchase_price":45000,"sale_price":89990,"min_stock_level":5.0,)"
       R"("has_variants":false,"is_active":true,"total_stock":12.0,"barcode":"8690000000011",)"
       R"("created_at":1700000000,"updated_at":1700000100})"},
      {json::to_json(bare),
       R"({"id":"p-2","product_type":"SIMPLE","code":"STK-2","name":"Kemer","category_id":null,)"
       R"("category_name":null,"brand_id":null,"brand_name":null,"unit_id":"unit-adet","unit_code":null,)"
       R"("vat_rate":0,"purchase_price":0,"sale_price":0,"min_stock_level":0.0,"has_variants":false,)"
       R"("is_active":true,"total_stock":0.0,"barcode":null,"created_at":0,"updated_at":null})"},
      {json::to_json(refused),
       R"({"success_count":0,"created_ids":[],"errors":["1. satır: Ürün adı boş olamaz","2. satır (A): Depo bulunamadı: wh-9"],)"
       R"("refused":[{"row":1,"field":"name","text":"Ürün adı boş olamaz"},{"row":2,"field":null,"text":"Depo bulunamadı: wh-9"}]})"},
      {json::to_json(BulkCreateResult{2, {"p-1", "p-2"}, {}}),
       R"({"success_count":2,"created_ids":["p-1","p-2"],"errors":[],"refused":[]})"},
      {json::to_json(simple),
       R"({"variant_id":"p-1","template_id":"p-1","model_code":"STK-1","product_name":"Gömlek",)"
       R"("brand":"Marka","season":"Genel","sku":"STK-1","barcode":"8690000000011","attribute_values":"{}",)"
       R"("tax_rate":1000,"cost_price":45000,"sale_price":89990,"stock_quantity":2})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);
}

TEST(CatalogTypes, PayloadsReadBackWhatTheyWrite) {
  CreateProductPayload create{"p-1", "SIMPLE", "STK-1", "Gömlek", "cat-1", std::nullopt, "unit-adet", 1000,
                              45000, 89990, 5.0, {"8690000000011", "2000000000015"}, 12.5, "wh-01"};
  // No barcodes are given, but the key is required when reading, so the writer has to put out an
  // empty list and may not leave it away.
  CreateProductPayload create_bare{.product_type = "VARIANT", .code = "", .name = "Model", .unit_id = "unit-adet"};
  UpdateProductPayload update{"p-1", "SIMPLE", "STK-1", "Gömlek", std::nullopt, "br-1", "unit-adet", 2000,
                              1, 2, 0.5, {}, 7.0, std::nullopt};
  // Takes each payload through both readers, the one that works on a parsed call document and the
  // one that reads the text directly; they must give the same value. An ASSERT that fails leaves
  // only this lambda, so the payloads after it are still checked.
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
  check(create);
  check(create_bare);
  check(update);
}

TEST(CatalogTypes, ObjectFormPresenceAndKinds) {
  using Create = CreateProductPayload;
  using Update = UpdateProductPayload;
  // The table starts from a complete payload and changes one or two keys, so the expected text has
  // a single cause.
  struct Case {
    std::string (*reason)(std::string_view);
    std::string input;
    std::string_view expected;  // "" = reads
  } cases[] = {
      {call_reason<Create>, object(), ""},
      {call_reason<Create>, object({{"id", ""}}), ""},
      {call_reason<Create>, object({{"id", "null"}}), ""},
      {call_reason<Create>, object({{"id", R"("")"}}), ""},
      {call_reason<Create>, object({{"warehouse_id", ""}, {"initial_stock", ""}}), ""},
      {call_reason<Create>, object({{"barcodes", ""}}), "missing field `barcodes`"},
      {call_reason<Create>, object({{"barcodes", "null"}}), "invalid type: null, expected a sequence"},
      {call_reason<Create>, object({{"barcodes", "[]"}}), ""},
      {call_reason<Create>, object({{"barcodes", R"(["a",5])"}}), "invalid type: integer `5`, expected a string"},
      {call_reason<Create>, object({{"min_stock_level", "null"}}), "invalid type: null, expected f64"},
      {call_reason<Create>, object({{"sale_price", "1500.0"}}), "invalid type: floating point `1500.0`, expected i64"},
      {call_reason<Create>, object({{"sale_price", "1.5e3"}}), "invalid type: floating point `1500.0`, expected i64"},
      {call_reason<Create>, object({{"sale_price", "9223372036854775808"}}),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {call_reason<Create>, object({{"vat_rate", "-1"}}), ""},
      // A faulty value is reported before a missing key.
      {call_reason<Create>, object({{"sale_price", "1500.0"}, {"barcodes", ""}}),
       "invalid type: floating point `1500.0`, expected i64"},
      // Missing keys are reported in declaration order.
      {call_reason<Create>, object({{"name", ""}, {"code", ""}}), "missing field `code`"},
      {call_reason<Create>, R"("p-1")", R"(invalid type: string "p-1", expected struct CreateProductPayload)"},
      {call_reason<Create>, "1", "invalid type: integer `1`, expected struct CreateProductPayload"},
      {call_reason<Update>, object(), ""},
      {call_reason<Update>, object({{"id", ""}, {"barcodes", ""}, {"unit_id", ""}}), "missing field `id`"},
      {call_reason<Update>, object({{"id", "null"}}), "invalid type: null, expected a string"},
      {call_reason<Update>, object({{"barcodes", ""}, {"unit_id", ""}}), "missing field `unit_id`"},
      {call_reason<Update>, "null", "invalid type: null, expected struct UpdateProductPayload"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.reason(c.input), c.expected) << "input: " << c.input;

  // An object made for creating is read as an update: the key it does not know is skipped, and the
  // stock stays none instead of taking 12.5.
  auto read = json::read<Update>(*json::parse_call_document(object()));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->current_stock, std::nullopt);  // initial_stock is not one of its keys
}

TEST(CatalogTypes, ArrayFormLengths) {
  using Create = CreateProductPayload;
  using Update = UpdateProductPayload;
  struct Case {
    std::string (*reason)(std::string_view);
    std::string input;
    std::string_view expected;
  } cases[] = {
      {call_reason<Create>, array(14), ""},
      {call_reason<Create>, array(13), ""},
      {call_reason<Create>, array(12), "invalid length 12, expected struct CreateProductPayload with 14 elements"},
      {call_reason<Create>, array(1), "invalid length 1, expected struct CreateProductPayload with 14 elements"},
      {call_reason<Create>, array(0), "invalid length 1, expected struct CreateProductPayload with 14 elements"},
      {call_reason<Create>, array(15), "invalid length 15, expected fewer elements in array"},
      {call_reason<Update>, array(13), ""},
      {call_reason<Update>, array(15), ""},
      {call_reason<Update>, array(12), "invalid length 12, expected struct UpdateProductPayload with 15 elements"},
      {call_reason<Update>, array(0), "invalid length 0, expected struct UpdateProductPayload with 15 elements"},
      {call_reason<Update>, array(16), "invalid length 16, expected fewer elements in array"},
      // The bulk import's list: the first faulty element fails the whole list.
      {call_reason<std::vector<Create>>, "[" + object() + "," + array(13) + "]", ""},
      {call_reason<std::vector<Create>>, "[" + object() + ",[]]",
       "invalid length 1, expected struct CreateProductPayload with 14 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.reason(c.input), c.expected) << "input: " << c.input;

  // With thirteen elements the cut falls between initial_stock and warehouse_id, so the stock must
  // arrive and the warehouse stay none.
  auto thirteen = json::read<Create>(*json::parse_call_document(array(13)));
  ASSERT_TRUE(thirteen) << thirteen.error();
  EXPECT_EQ(thirteen->warehouse_id, std::nullopt);
  EXPECT_EQ(thirteen->initial_stock, 12.5);
}

TEST(CatalogTypes, PayloadArgumentErrorsNameArgumentAndCommand) {
  // Dropping name leaves the payload one required key short.
  auto doc = json::parse_call_document(R"({"payload":)" + object({{"name", ""}}) + "}");
  ASSERT_TRUE(doc) << doc.error();
  auto r = json::read_argument<CreateProductPayload>(*doc, "erp_create_product", "payload");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Geçersiz argüman: `payload` alanında `name` eksik");

  // The same document is asked for "products", which it does not have. A missing argument is
  // reported with the command that expects it, before the list type comes into play.
  auto missing = json::read_argument<std::vector<CreateProductPayload>>(*doc, "erp_bulk_create_products", "products");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "Geçersiz argüman: `products` eksik (erp_bulk_create_products komutu bu değeri bekliyor)");
}
