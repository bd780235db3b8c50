// erp_bulk_create_products through the live command with more rows than one
// hand-over to the writer holds: rows are numbered across the whole import,
// and a call whose text is only seen to be faulty (or to repeat a key) after
// rows were already written answers what the call document says, with
// nothing written twice or left behind.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/core_fixture.hpp"

namespace pelvaro::catalog {
namespace {

class BulkImportCommandTest : public test::CoreFixture {
 protected:
  static constexpr int kRows = 1500;

  // Rows "K-0000" … with the given text in place of row `at` (0-based).
  static std::string rows(int count, int at = -1, const std::string& replaced = "") {
    std::string out = R"({"products":[)";
    for (int i = 0; i < count; ++i) {
      if (i > 0) out += ',';
      if (i == at) {
        out += replaced;
        continue;
      }
      out += fmt::format(
          R"({{"id":"p{0}","product_type":"SIMPLE","code":"K-{0:04}","name":"Ürün {0}","unit_id":"unit-adet",)"
          R"("vat_rate":1000,"purchase_price":100,"sale_price":200,"min_stock_level":0,"barcodes":["B{0}"],)"
          R"("initial_stock":{1}}})",
          i, i % 7);
    }
    return out + "]}";
  }
  std::int64_t written() const {
    return query_int("SELECT (SELECT COUNT(*) FROM products) + (SELECT COUNT(*) FROM warehouse_stocks) + "
                     "(SELECT COUNT(*) FROM barcodes)");
  }
};

TEST_F(BulkImportCommandTest, RowsAreNumberedAcrossTheWholeImport) {
  const std::string bad_check =
      R"({"id":"px","product_type":"SIMPLE","code":"K-X","name":"Kötü","unit_id":"unit-adet","vat_rate":-1,)"
      R"("purchase_price":1,"sale_price":1,"min_stock_level":0,"barcodes":[]})";
  const std::string bad_row =
      R"({"id":"py","product_type":"SIMPLE","code":"K-Y","name":"Depo","unit_id":"unit-adet","vat_rate":1,)"
      R"("purchase_price":1,"sale_price":1,"min_stock_level":0,"barcodes":[],"warehouse_id":"wh-yok"})";
  std::string args = rows(kRows, 1300, bad_row);
  // One more faulty row early, in another hand-over.
  args.replace(args.find(R"({"id":"p3",)"), 0, bad_check + ",");
  const std::string out = ok("erp_bulk_create_products", args);
  EXPECT_TRUE(out.starts_with(fmt::format(R"({{"success_count":{},"created_ids":["p0","p1","p2","p3",)", kRows - 1)))
      << out.substr(0, 200);
  EXPECT_TRUE(out.ends_with(R"("errors":["4. satır (Kötü): KDV oranı geçersiz",)"
                            R"("1302. satır (Depo): Depo bulunamadı: wh-yok"],)"
                            R"("refused":[{"row":4,"field":"vat_rate","text":"KDV oranı geçersiz"},)"
                            R"({"row":1302,"field":"warehouse_id","text":"Depo bulunamadı: wh-yok"}]})"))
      << out.substr(out.size() - 200);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM products"), kRows - 1);
  std::int64_t stock = 0;
  for (int i = 0; i < kRows; ++i) stock += i == 1300 ? 0 : i % 7;
  EXPECT_EQ(query_int("SELECT SUM(quantity) FROM warehouse_stocks"), stock);
}

TEST_F(BulkImportCommandTest, AFaultSeenLateLeavesNothingWritten) {
  const std::string prefix = "Geçersiz argüman: `products`";
  struct Case {
    std::string name;
    std::string replaced;  // in place of the last row
    std::string error;
  };
  const std::vector<Case> cases = {
      {"wrong type", R"({"id":"q","product_type":"SIMPLE","code":"Q","name":"Q","unit_id":"u","vat_rate":"on",)"
                     R"("purchase_price":1,"sale_price":1,"min_stock_level":0,"barcodes":[]})",
       prefix + " alanında sayı bekleniyordu, metin geldi"},
      {"missing field", R"({"id":"q","product_type":"SIMPLE","code":"Q"})", prefix + " alanında `name` eksik"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fails("erp_bulk_create_products", rows(kRows, kRows - 1, c.replaced)), c.error) << c.name;
    EXPECT_EQ(written(), 0) << c.name;
  }
  // Not JSON after all, past the rows: carried as bytes.
  std::string cut = rows(kRows);
  cut.pop_back();
  EXPECT_EQ(fails("erp_bulk_create_products", cut),
            prefix + " JSON değeri olarak gönderilmeli (erp_bulk_create_products komutu ham bayt aldı)");
  EXPECT_EQ(written(), 0);
}

TEST_F(BulkImportCommandTest, ARepeatedKeySeenLateIsReadAsTheCallDocumentReadsIt) {
  // The last row names a field twice: the last one counts, and every row is
  // written once.
  const std::string twice =
      R"({"id":"q","product_type":"SIMPLE","code":"Q","name":"Bir","name":"İki","unit_id":"unit-adet",)"
      R"("vat_rate":1,"purchase_price":1,"sale_price":1,"min_stock_level":0,"barcodes":["BQ"]})";
  const std::string out = ok("erp_bulk_create_products", rows(kRows, kRows - 1, twice));
  EXPECT_TRUE(out.starts_with(fmt::format(R"({{"success_count":{},)", kRows))) << out.substr(0, 100);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM products"), kRows);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM warehouse_stocks"), kRows);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM barcodes"), kRows);
  EXPECT_EQ(query_text("SELECT name FROM products WHERE id = 'q'"), "İki");
}

}  // namespace
}  // namespace pelvaro::catalog
