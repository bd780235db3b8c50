// A list of records read straight from a call's text: whatever it takes, it
// reads to the records the call document's reader gives; what it leaves,
// the document's reader answers with its texts.
#include <gtest/gtest.h>

#include "json/list_argument.hpp"
#include "json/types/catalog_types.hpp"
#include "test_types.hpp"

using namespace pelvaro;

namespace {

// What the call document's reader makes of the same text: the rows, or the
// whole argument error.
template <class R>
std::expected<std::vector<R>, std::string> from_document(std::string_view text) {
  auto doc = json::parse_call_document(text);
  if (!doc) return std::unexpected("not JSON");
  return json::read_argument<std::vector<R>>(*doc, "cmd", "rows");
}

// The chunked reader's records put together again, or none when it leaves
// the text; chunks are of two records, the last one possibly shorter.
template <class R>
std::optional<std::vector<R>> straight(std::string_view text) {
  std::vector<R> rows;
  bool short_chunk_seen = false;
  const bool read = json::read_list_argument_in_chunks<R>(text, "rows", 2, [&](std::vector<R> chunk) {
    EXPECT_FALSE(short_chunk_seen) << "a short chunk before the last";
    EXPECT_TRUE(chunk.size() == 2 || chunk.size() == 1) << chunk.size();
    short_chunk_seen = chunk.size() < 2;
    for (auto& r : chunk) rows.push_back(std::move(r));
  });
  if (!read) return std::nullopt;
  return rows;
}

enum class Fast { Takes, Leaves };

struct Case {
  std::string_view text;
  Fast fast;
};

template <class R>
void check(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    const auto read = straight<R>(c.text);
    const auto document = from_document<R>(c.text);
    if (c.fast == Fast::Takes) {
      ASSERT_TRUE(read.has_value()) << c.text;
      ASSERT_TRUE(document.has_value()) << c.text << ": " << document.error();
      EXPECT_EQ(*read, *document) << c.text;
    } else {
      EXPECT_FALSE(read.has_value()) << c.text;
    }
  }
}

}  // namespace

TEST(ListArgument, TakesPlainCallsAndReadsTheSameRecords) {
  check<jt::Sample>({
      {R"({"rows":[]})", Fast::Takes},
      {R"({"rows":[{"name":"a","amount":-5}]})", Fast::Takes},
      {R"({"rows":[{"name":"a","amount":1},{"name":"b","amount":2},{"name":"c","amount":3},{"name":"d","amount":4},
          {"name":"e","amount":5}]})",
       Fast::Takes},
      // Optional given, null or absent; defaulted absent keeps its value.
      {R"({"rows":[{"amount":1,"name":"b","note":"n","port":9,"flag":true},{"name":"c","amount":2,"note":null}]})",
       Fast::Takes},
      // Unknown keys with nested values are skipped, in the call and in a row.
      {R"({"before":{"x":[1,{"rows":[]}]},"rows":[{"extra":[[{}]],"name":"d","amount":3,"more":{"name":"x"}}],
          "after":[{"rows":1}]})",
       Fast::Takes},
      {" \n{ \"rows\" : [ { \"name\" : \"\\u00dcr\\u00fcn\" , \"amount\" : 0 } ] } \n", Fast::Takes},
  });
  check<jt::Line>({
      {R"({"rows":[{"productId":"p","quantity":1.5},{"product_id":"q","quantity":2}]})", Fast::Takes},
  });
  // The system's import rows: a nested list and objects inside an unknown key.
  check<CreateProductPayload>({
      {R"({"products_x":1,"rows":[{"product_type":"SIMPLE","code":"K1","name":"Gömlek","category_id":null,
          "brand_id":"b","unit_id":"u","vat_rate":1000,"purchase_price":100,"sale_price":200,
          "min_stock_level":1.5,"barcodes":["1","2","1"],"initial_stock":null,"note":{"b":1,"a":[2]}}]})",
       Fast::Takes},
  });
}

TEST(ListArgument, LeavesEverythingElseToTheDocumentReader) {
  check<jt::Sample>({
      // The document's reader keeps the last of a repeated key, or refuses it.
      {R"({"rows":[{"name":"a","name":"b","amount":1}]})", Fast::Leaves},
      {R"({"rows":[],"rows":[{"name":"a","amount":1}]})", Fast::Leaves},
      // Faults the document's reader names.
      {R"({"rows":[{"name":"a"}]})", Fast::Leaves},
      {R"({"rows":[{"name":"a","amount":1.5}]})", Fast::Leaves},
      {R"({"rows":[{"name":"a","amount":1,"port":70000}]})", Fast::Leaves},
      {R"({"rows":[["a",1]]})", Fast::Leaves},
      {R"({"rows":[1]})", Fast::Leaves},
      {R"({"rows":{"name":"a","amount":1}})", Fast::Leaves},
      {R"({"rows":null})", Fast::Leaves},
      {R"({"other":[]})", Fast::Leaves},
      {R"([{"rows":[]}])", Fast::Leaves},
      {R"({"rows":[{"name":"a","amount":1}]} x)", Fast::Leaves},
      {R"({"rows":[{"name":"a","amount":1}])", Fast::Leaves},
      {"\xEF\xBB\xBF{\"rows\":[]}", Fast::Leaves},
      {std::string_view("{\"rows\":[]}\0", 12), Fast::Leaves},
  });
  // Both keys of one field.
  check<jt::Line>({{R"({"rows":[{"productId":"p","product_id":"q","quantity":1}]})", Fast::Leaves}});
  // Deep nesting under a skipped key.
  std::string deep = R"({"x":)" + std::string(100, '[') + std::string(100, ']') + R"(,"rows":[]})";
  check<jt::Sample>({{deep, Fast::Leaves}});
}
