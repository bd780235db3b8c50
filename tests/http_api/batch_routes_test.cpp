/*
 * Asks the warehouse batch route for stock by barcode and product code, and compares status and
 * JSON with exact strings. Each test starts from three products seeded in the fixture's database;
 * the helpers then build the request and the expected entries, so a table row holds little more
 * than what differs. Requests whose length headers matter go over a raw socket, which needs
 * start() first because it uses the port. The limits on body size, identifiers and answer size are
 * each met from both sides. Tests that change the tables do so after the seeding, for themselves
 * alone.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "api_fixture.hpp"

namespace pelvaro::test {
namespace {

class BatchRoutes : public ApiFixture {
 protected:
  // The seeds show how stored values reach the answer: prices and rates are kept in hundredths
  // (sale_price 200 is answered as 2.0, vat_rate 1000 as 10.0) and times in Unix seconds
  // (1700000000 is 2023-11-14T22:13:20Z). p2 has neither barcode nor stock row. p3 is inactive but
  // keeps barcode 333, so that asking for it by barcode or by code must miss.
  void SetUp() override {
    ApiFixture::SetUp();
    exec("PRAGMA foreign_keys = OFF;"
         "INSERT INTO products (id, code, name, category_id, unit_id, vat_rate, purchase_price, sale_price, "
         "min_stock_level, is_active, created_at) VALUES "
         "('p1', 'A', 'Tişört', NULL, 'unit-adet', 1000, 100, 200, 0, 1, 1700000000),"
         "('p2', 'B', 'Pantolon', NULL, 'unit-adet', 1000, 100, 300, 0, 1, 1700000000),"
         "('p3', 'C', 'Eski', NULL, 'unit-adet', 1000, 0, 0, 0, 0, 1700000000);"
         "INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('111', 'p1', 1), ('333', 'p3', 1);"
         "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, quantity, updated_at) VALUES "
         "('s1', 'wh-01', 'p1', 4, 1700000000);");
  }
  // Sends the right token with each request, so the statuses seen through it come from the checks
  // behind the token. The warehouse goes into the path as it stands and must need no escaping.
  ApiAnswer post(const std::string& body, const std::string& type = "application/json",
                 const std::string& warehouse = "wh-01") {
    return send("POST", "/api/v1/warehouse/" + warehouse + "/batch", {{"x-local-token", kApiToken}}, body, type);
  }
};

// Members stand in alphabetical order, as the server writes them; the comparison is of text, not
// of parsed JSON, so the order counts.
const std::string kP1 =
    R"({"barcode":"111","buy_price":1.0,"category":null,"id":"p1","name":"Tişört","product_code":"A",)"
    R"("quantity":4.0,"sale_price":2.0,"status":"IN_STOCK","unit":"ADET","updated_at":"2023-11-14T22:13:20Z",)"
    R"("vat_rate":10.0})";
// Without a barcode row the member is null, and without a stock row the quantity is 0.0 and the
// status OUT_OF_STOCK; the product still counts as found.
const std::string kP2ByCode =
    R"({"barcode":null,"buy_price":1.0,"category":null,"id":"p2","name":"Pantolon","product_code":"B",)"
    R"("quantity":0.0,"sale_price":3.0,"status":"OUT_OF_STOCK","unit":"ADET","updated_at":"2023-11-14T22:13:20Z",)"
    R"("vat_rate":10.0})";
// The identifier is pasted in unescaped, so it must hold no quote or backslash.
std::string miss(const std::string& id) { return R"({"found":false,"identifier":")" + id + R"(","quantity":0.0})"; }
// Entries come already joined by commas; an empty string gives an empty list. The warehouse is
// fixed as wh-01, the id and not the code, whichever of the two the request used.
std::string results(const std::string& entries) {
  return R"({"results":[)" + entries + R"(],"warehouse_id":"wh-01"})";
}

TEST_F(BatchRoutes, PostBodiesAndTheirAnswers) {
  struct Case {
    std::string body;
    std::string type;
    int status;
    std::string answer;  // exact, or a prefix ending in "…"
  };
  // Identifiers are trimmed, blank ones dropped, and barcodes answered before codes. In the row
  // with 333, the misses "333" and "C" are the inactive p3, and "a" misses because codes keep
  // their case. A field list of "," names nothing and gives an empty product. The body may also be
  // an array of the five fields in order, barcodes first. Refusals come in steps: a wrong content
  // type is 415 even with a good body, text that is not JSON is 400, and JSON of the wrong shape
  // is 422.
  const Case cases[] = {
      {"{}", "application/json", 200, results("")},
      {R"({"barcodes":null,"only_qty":null})", "application/json; charset=utf-8", 200, results("")},
      {R"({"barcodes":[" 111 ","","  "]})", "application/json", 200,
       results(R"({"found":true,"identifier":"111","product":)" + kP1 + "}")},
      // Each identifier is answered once.
      {R"({"product_codes":["A","A"],"codes":["A","B","B"],"only_qty":true})", "application/json", 200,
       results(R"({"found":true,"identifier":"A","product_id":"p1","quantity":4.0},)"
               R"({"found":true,"identifier":"B","product_id":"p2","quantity":0.0})")},
      {R"({"barcodes":["111","111"," 111"],"only_qty":true})", "application/json", 200,
       results(R"({"found":true,"identifier":"111","product_id":"p1","quantity":4.0})")},
      {R"({"barcodes":["333","nope","111"],"codes":["a","C"],"only_qty":true})", "application/json", 200,
       results(miss("333") + "," + miss("nope") + R"(,{"found":true,"identifier":"111","product_id":"p1",)"
               R"("quantity":4.0},)" + miss("a") + "," + miss("C"))},
      {R"({"codes":["B"],"fields":"name, quantity"})", "application/json", 200,
       results(R"({"found":true,"identifier":"B","product":{"name":"Pantolon","quantity":0.0}})")},
      {R"({"codes":["B"],"fields":","})", "application/json", 200,
       results(R"({"found":true,"identifier":"B","product":{}})")},
      {R"({"codes":["B"]})", "application/vnd.pelvaro+json", 200,
       results(R"({"found":true,"identifier":"B","product":)" + kP2ByCode + "}")},
      {R"([["111"],null,null,null,null])", "application/json", 200,
       results(R"({"found":true,"identifier":"111","product":)" + kP1 + "}")},
      {"{}", "text/plain", 415, "Expected request with `Content-Type: application/json`"},
      {"{}", "", 415, "Expected request with `Content-Type: application/json`"},
      {"not json", "application/json", 400, "Failed to parse the request body as JSON: …"},
      {"", "application/json", 400, "Failed to parse the request body as JSON: …"},
      {"{} x", "application/json", 400, "Failed to parse the request body as JSON: …"},
      {R"({"only_qty":"true"})", "application/json", 422,
       "Failed to deserialize the JSON body into the target type: only_qty: invalid type: string \"true\", expected "
       "a boolean…"},
      {R"({"barcodes":"111"})", "application/json", 422,
       "Failed to deserialize the JSON body into the target type: barcodes: invalid type: string \"111\", expected "
       "a sequence…"},
      {R"({"barcodes":["1",2]})", "application/json", 422,
       "Failed to deserialize the JSON body into the target type: barcodes[1]: invalid type: integer `2`, expected "
       "a string…"},
      {R"({"fields":1})", "application/json", 422,
       "Failed to deserialize the JSON body into the target type: fields: invalid type: integer `1`, expected a "
       "string…"},
      {R"({"codes":[],"codes":[]})", "application/json", 422,
       "Failed to deserialize the JSON body into the target type: duplicate field `codes`…"},
      {R"([null,null])", "application/json", 422,
       "Failed to deserialize the JSON body into the target type: invalid length 2, expected struct "
       "BatchRequestPayload with 5 elements…"},
      {"7", "application/json", 422,
       "Failed to deserialize the JSON body into the target type: invalid type: integer `7`, expected struct "
       "BatchRequestPayload…"},
  };
  for (const auto& c : cases) {
    auto a = post(c.body, c.type);
    EXPECT_EQ(a.status, c.status) << c.body << " / " << c.type;
    if (c.answer.ends_with("…")) {
      // The ellipsis takes three bytes in UTF-8, so its own length is cut off; cutting one byte
      // would leave two stray ones in the prefix.
      const std::string prefix = c.answer.substr(0, c.answer.size() - std::string("…").size());
      EXPECT_TRUE(a.body.starts_with(prefix)) << c.body << "\n" << a.body;
      // Only rows with a prefix check the type: these messages are plain text, not JSON. The 415
      // rows give their text in full and take the other branch.
      EXPECT_EQ(a.content_type, "text/plain; charset=utf-8") << c.body;
    } else {
      EXPECT_EQ(a.body, c.answer) << c.body;
    }
  }
  // An unknown warehouse is refused as a whole and its name echoed, instead of each barcode being
  // answered as a miss.
  auto nowhere = post(R"({"barcodes":["111"]})", "application/json", "nowhere");
  EXPECT_EQ(nowhere.status, 404);
  EXPECT_EQ(nowhere.body,
            R"({"error":"Warehouse Not Found","message":"Belirtilen depo ID yerel veritabanında bulunamadı.",)"
            R"("warehouse_id":"nowhere"})");
  // D-01 is accepted as another name of the warehouse, and the answer shows wh-01 in its place.
  auto by_code = post("{}", "application/json", "D-01");
  EXPECT_EQ(by_code.body, results(""));
}

TEST_F(BatchRoutes, OversizedAndUnlengthedBodies) {
  start();
  // Refused on its announced length, before the body is read.
  auto big = raw_http(port(), "POST /api/v1/warehouse/wh-01/batch HTTP/1.1\r\nHost: localhost\r\nx-local-token: " +
                                  kApiToken + "\r\nContent-Type: application/json\r\nContent-Length: 2097153\r\n"
                                  "Connection: close\r\n\r\n");
  // 2097153 is one byte more than 2 MiB (2 * 1048576), the smallest length that has to be refused.
  EXPECT_EQ(raw_status(big), 413) << big;
  // The blank line is part of the expected ending, so this pins the whole body and not just its
  // tail.
  EXPECT_TRUE(big.ends_with("\r\n\r\nFailed to buffer the request body: length limit exceeded")) << big;
  // Chunked bodies are counted as they come.
  std::string chunks;
  // Each chunk is its size in hex (100000), a line break, 1 MiB of spaces and a line break. Two of
  // them make 2097152 bytes, exactly the limit, so the 16 bytes that follow are what tips it over.
  for (int i = 0; i < 2; ++i) chunks += fmt::format("{:x}\r\n{}\r\n", 1 << 20, std::string(1 << 20, ' '));
  chunks += "10\r\n                \r\n";  // 16 bytes past the limit
  auto big_chunked = raw_http(port(), "POST /api/v1/warehouse/wh-01/batch HTTP/1.1\r\nHost: localhost\r\n"
                                      "x-local-token: " + kApiToken + "\r\nContent-Type: application/json\r\n"
                                      "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" + chunks + "0\r\n\r\n");
  // A body of spaces would fail to parse with 400 if it were read through, so the 413 shows that
  // the limit stopped it first.
  EXPECT_EQ(raw_status(big_chunked), 413) << big_chunked.substr(0, 200);
  // No length: an empty body once the access checks have passed.
  auto raw = raw_http(port(), "POST /api/v1/warehouse/wh-01/batch HTTP/1.1\r\nHost: localhost\r\nx-local-token: " +
                                  kApiToken + "\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(raw_status(raw), 400) << raw;
  EXPECT_NE(raw.find("Failed to parse the request body as JSON: "), std::string::npos) << raw;
  auto refused = raw_http(port(), "POST /api/v1/warehouse/wh-01/batch HTTP/1.1\r\nHost: localhost\r\n"
                                  "Content-Type: application/json\r\nConnection: close\r\n\r\n");
  // The same request without its token gets 401 instead of the parse error, so the token is
  // checked before the body.
  EXPECT_EQ(raw_status(refused), 401) << refused;
  auto chunked = raw_http(port(), "POST /api/v1/warehouse/wh-01/batch HTTP/1.1\r\nHost: localhost\r\nx-local-token: " +
                                      kApiToken +
                                      "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
                                      "Connection: close\r\n\r\n2\r\n{}\r\n0\r\n\r\n");
  // The one chunk holds "{}", which is a valid request for nothing.
  EXPECT_EQ(raw_status(chunked), 200) << chunked;
}

TEST_F(BatchRoutes, GetFormsAndLongLists) {
  struct Case {
    std::string query;
    std::string body;
  };
  // Unlike the POST body, which joins both lists, the query lets `codes` replace `product_codes`:
  // C is not even reported as a miss, and an empty `codes` still hides product_codes=A. "Yes" and
  // "TRUE" switch only_qty on; "on" does not, so that row gets the full product. "%20111" is
  // decoded and then trimmed to 111, and the gap between two commas is dropped.
  const Case cases[] = {
      {"", results("")},
      {"?barcodes=1,%20111,,3&only_qty=Yes",
       results(miss("1") + R"(,{"found":true,"identifier":"111","product_id":"p1","quantity":4.0},)" + miss("3"))},
      {"?codes=A,B&product_codes=C&only_qty=TRUE",
       results(R"({"found":true,"identifier":"A","product_id":"p1","quantity":4.0},)"
               R"({"found":true,"identifier":"B","product_id":"p2","quantity":0.0})")},
      {"?codes=&product_codes=A", results("")},
      {"?product_codes=B&only_qty=on", results(R"({"found":true,"identifier":"B","product":)" + kP2ByCode + "}")},
  };
  for (const auto& c : cases) {
    auto a = get("/api/v1/warehouse/wh-01/batch" + c.query);
    EXPECT_EQ(a.status, 200) << c.query;
    EXPECT_EQ(a.body, c.body) << c.query;
  }
  EXPECT_EQ(get("/api/v1/warehouse/wh-01/batch?codes=A&codes=B").status, 400);

  // 401 identifiers take two statements; the answers keep the order asked.
  std::string list = "[";
  // The list is 1000 to 1399, which are all misses, and then 111 in place 400. The one hit
  // therefore lies beyond the first 400 and must still come last in the answer.
  for (int i = 0; i < 401; ++i) list += fmt::format("{}\"{}\"", i ? "," : "", i == 400 ? "111" : std::to_string(1000 + i));
  auto a = post(R"({"barcodes":)" + list + R"(],"only_qty":true})");
  ASSERT_EQ(a.status, 200);
  EXPECT_TRUE(a.body.starts_with(R"({"results":[{"found":false,"identifier":"1000","quantity":0.0},)")) << a.body.substr(0, 80);
  EXPECT_TRUE(a.body.ends_with(R"({"found":true,"identifier":"111","product_id":"p1","quantity":4.0}],)"
                               R"("warehouse_id":"wh-01"})"));
}

TEST_F(BatchRoutes, TooManyIdentifiersAndTooLargeAnswersAreRefused) {
  // 100 000 barcodes: refused before any is looked up.
  std::string list = "[";
  // Each entry takes 16 bytes with quotes and comma, about 1.6 MB in all. That stays below the 2
  // MiB body limit, so the 413 can come only from the number of identifiers.
  for (int i = 0; i < 100'000; ++i) list += fmt::format("{}\"{}\"", i ? "," : "", 8690000000000 + i);
  const auto before = std::chrono::steady_clock::now();
  auto many = post(R"({"barcodes":)" + list + "]}");
  // The time covers the whole exchange, sending and parsing included.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  EXPECT_EQ(many.status, 413);
  EXPECT_EQ(many.body, R"({"error":"Payload Too Large","message":"Bir toplu sorguda en fazla 1000 barkod veya )"
                       R"(ürün kodu sorulabilir; 100000 gönderildi."})");
  // 1 000 and no more is the limit; the same one asked twice counts once.
  std::string thousand = "[";
  // 0 to 999, each followed by a comma, so that one more entry can be put behind. A second "0"
  // leaves 1000 distinct identifiers and passes; "x" makes 1001 and is refused.
  for (int i = 0; i < 1'000; ++i) thousand += fmt::format("\"{}\",", i);
  EXPECT_EQ(post(R"({"barcodes":)" + thousand + R"("0"],"only_qty":true})").status, 200);
  EXPECT_EQ(post(R"({"barcodes":)" + thousand + R"("x"],"only_qty":true})").status, 413);

  // Products whose answers would pass 8 MB together.
  exec("UPDATE products SET name = printf('%.9000c', 'x') || id");
  // 999 names of 9000 bytes come to 8991000 bytes, past 8 MB whether that is counted as 8000000 or
  // 8388608. The count stays below 1000 so that the limit on identifiers does not answer first.
  exec("PRAGMA foreign_keys = OFF; WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 999) "
       "INSERT INTO products (id, code, name, unit_id, sale_price, is_active, created_at) "
       "SELECT 'big' || i, 'BIG-' || i, printf('%.9000c', 'y'), 'unit-adet', 1, 1, 1 FROM k");
  std::string codes = "[";
  for (int i = 1; i <= 999; ++i) codes += fmt::format("{}\"BIG-{}\"", i > 1 ? "," : "", i);
  // only_qty is left out on purpose: the names are what makes the answer large, and they appear
  // only in the full product.
  auto large = post(R"({"product_codes":)" + codes + "]}");
  EXPECT_EQ(large.status, 413);
  EXPECT_EQ(large.body, R"({"error":"Payload Too Large","message":"Toplu stok yanıtı 8 MB sınırını aşıyor; )"
                        R"(lütfen daha az ürün sorun."})");
  // The same products asked fewer at a time are answered.
  EXPECT_EQ(post(R"({"product_codes":["BIG-1","BIG-2"]})").status, 200);
}

// The warehouse itself can still be found; the full product, with its category member, is what
// needs the dropped table. A failure there must give a 500 and not pass for a miss. Foreign keys
// are off because SQLite otherwise deletes a table's rows, with the checks that brings, before
// dropping it.
TEST_F(BatchRoutes, FailingStatementIsAServerError) {
  exec("PRAGMA foreign_keys = OFF; DROP TABLE categories");
  auto a = post(R"({"barcodes":["111"]})");
  EXPECT_EQ(a.status, 500);
  EXPECT_TRUE(a.body.starts_with(R"({"error":"Internal Database Error","message":"SQLite Veritabanı Hatası: )"))
      << a.body;
}

}  // namespace
}  // namespace pelvaro::test
