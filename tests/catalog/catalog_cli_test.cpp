// The catalog commands as a user calls them from a shell: pelvaro-cli call.
#include <gtest/gtest.h>

#include <regex>

#include "catalog/catalog_fixture.hpp"
#include "db/connection.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro::catalog {
namespace {

// Runs catalog commands as separate pelvaro-cli processes on a temporary database file, then opens
// the same file directly to see what they stored. Nothing but that file carries state from one
// call to the next, so the calls within a test build on each other and their order matters.
// Answers are compared as the printed JSON text, so a returned id still has its quotes and is
// stripped before it goes into SQL or further arguments.
class CatalogCliTest : public ::testing::Test {
 protected:
  // The printed JSON (exit 0) without its line break.
  std::string ok(const std::string& name, const std::string& json) {
    // A wrong exit code is reported with both output streams but does not stop the test; the
    // caller still gets the printed text to compare.
    auto r = test::run_cli(path_, {"call", name, json});
    EXPECT_EQ(r.exit_code, 0) << name << ": " << r.out << r.err;
    return strip(r.out);
  }
  // The printed message (exit 1).
  std::string fails(const std::string& name, const std::string& json) {
    auto r = test::run_cli(path_, {"call", name, json});
    EXPECT_EQ(r.exit_code, 1) << name << ": " << r.out << r.err;
    return strip(r.out);
  }
  // Reads the first column of the first row. Failures come back as text, so a comparison shows the
  // cause, and SQL NULL comes back as the word NULL. The connection closes on return, before the
  // next CLI call.
  std::string text(const std::string& sql) {
    auto conn = db::Connection::open(path_);
    if (!conn) return "open failed";
    auto st = conn->prepare(sql);
    if (!st) return st.error().display();
    auto row = st->step();
    if (!row || !*row) return "no row";
    return st->is_null(0) ? "NULL" : st->get_text(0);
  }
  static std::string strip(std::string s) {
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  // The fixed part ends with a comma, so fields must not be empty or start with one. A key
  // repeated in fields comes after its default and wins: "vat_rate":100001 replaces the 1000.
  static std::string card(const std::string& fields) {
    return R"({"payload":{"product_type":"SIMPLE","unit_id":"unit-adet","vat_rate":1000,"purchase_price":100,)"
           R"("sale_price":200,"min_stock_level":0,"barcodes":[],)" +
           fields + "}}";
  }

  // dir_ has to stay above path_: members are initialised in declaration order and path_ asks dir_
  // for its name. GoogleTest builds a new fixture object for each test, so no test sees another's
  // database.
  test::TempDir dir_;
  std::string path_ = dir_.file("cli.db");
};

TEST_F(CatalogCliTest, Barcodes) {
  // The last digit is the EAN-13 check digit: the leading 2 has weight 1 and the 1 in twelfth
  // place has weight 3, so 2 + 3 = 5 and 5 more reach 10.
  EXPECT_EQ(ok("generate_internal_barcode", R"({"counter":1})"), "\"2000000000015\"");
  // One more than the largest counter of ten digits.
  EXPECT_EQ(fails("generate_internal_barcode", R"({"counter":10000000000})"),
            "Mağaza içi barkod sayacı 10 haneyi aştı (maksimum 9_999_999_999): 10000000000");
  const std::string generated = ok("erp_generate_barcode", "{}");
  // Asserted first, because substr(1, 13) below relies on thirteen digits between two quotes.
  ASSERT_TRUE(std::regex_match(generated, std::regex("\"869[0-9]{10}\""))) << generated;
  EXPECT_TRUE(testing::valid_ean13(generated.substr(1, 13))) << generated;
}

TEST_F(CatalogCliTest, ProductCards) {
  // Create: trimmed texts, the unknown unit replaced, a stock row in the
  // default warehouse, a generated barcode.
  const std::string id_json = ok("erp_create_product", card(R"("code":"  K-1 ","name":"  Gömlek ",)"
                                                            R"("unit_id":"unit-yok","initial_stock":6)"));
  // Stops the test on an unexpected id, since everything below pastes it into SQL, JSON and a
  // regex.
  ASSERT_TRUE(std::regex_match(id_json, std::regex("\"prod-[0-9a-f-]{36}\""))) << id_json;
  const std::string id = id_json.substr(1, id_json.size() - 2);
  const std::string q = "'" + id + "'";
  EXPECT_EQ(text("SELECT code || '|' || name || '|' || unit_id FROM products WHERE id = " + q), "K-1|Gömlek|unit-adet");
  EXPECT_EQ(text("SELECT warehouse_id || '|' || quantity FROM warehouse_stocks WHERE product_id = " + q), "wh-01|6.0");
  // card() sends an empty barcode list, so the code found here was generated by the command.
  const std::string barcode = text("SELECT barcode FROM barcodes WHERE variant_id = " + q);
  EXPECT_TRUE(std::regex_match(barcode, std::regex("869[0-9]{10}")) && testing::valid_ean13(barcode)) << barcode;

  // The first card was sent as "  K-1 ", so the clash is with the trimmed code.
  EXPECT_EQ(fails("erp_create_product", card(R"("code":"K-1","name":"Başka")")),
            "Doğrulama Hatası: 'K-1' stok koduna sahip aktif bir ürün zaten mevcut!");
  EXPECT_EQ(fails("erp_create_product", card(R"("code":"K-2","name":"Başka","vat_rate":100001)")),
            "KDV oranı geçersiz");

  // Update: the barcode list replaced exactly, the stock row in the named warehouse.
  const std::string edit = R"({"payload":{"id":")" + id +
                           R"(","product_type":"SIMPLE","code":"K-1","name":"Gömlek","unit_id":"unit-adet",)"
                           R"("vat_rate":1000,"purchase_price":0,"sale_price":250,"min_stock_level":1,)"
                           R"("barcodes":[" 111 ","222",""],"current_stock":3,"warehouse_id":"wh-02"}})";
  // " 111 " is trimmed and the empty entry dropped. The generated barcode is not in the list, so
  // it goes: 111 and 222 remain.
  EXPECT_EQ(ok("erp_update_product", edit), "null");
  EXPECT_EQ(text("SELECT group_concat(barcode) FROM (SELECT barcode FROM barcodes WHERE variant_id = " + q +
                 " ORDER BY barcode)"),
            "111,222");
  EXPECT_EQ(text("SELECT quantity FROM warehouse_stocks WHERE warehouse_id = 'wh-02' AND product_id = " + q), "3.0");
  // The id holds just letters, digits and dashes, so it works as a regex that matches itself.
  EXPECT_EQ(fails("erp_update_product", std::regex_replace(edit, std::regex(id), "yok")),
            "Kayıt Bulunamadı: Ürün bulunamadı: yok");

  // Delete vs deactivate by reference.
  const std::string other = ok("erp_create_product", card(R"("id":"p-free","code":"K-3","name":"Serbest")"));
  EXPECT_EQ(other, "\"p-free\"");
  {
    auto conn = db::Connection::open(path_);
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->exec(
        "PRAGMA foreign_keys = ON;"
        "INSERT INTO accounts (id, account_type, code, name, created_at) VALUES ('a1', 'SUPPLIER', 'T1', 'T', 1);"
        "INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, "
        "taxable_total, tax_total, net_total, created_at) VALUES ('i1', 'PURCHASE', 'F1', 'a1', 'wh-01', 1, 0, 0, 0, "
        "0, 1);"
        "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, tax_rate, taxable_amount, "
        "tax_amount, total_amount) VALUES ('ii1', 'i1', '" + id + "', 1, 1, 0, 1, 0, 1);"));
  }
  // Both deletes answer null alike; whether the row went or was only switched off shows in the
  // tables.
  EXPECT_EQ(ok("erp_delete_product", R"({"productId":")" + id + "\"}"), "null");
  EXPECT_EQ(ok("erp_delete_product", R"({"productId":"p-free"})"), "null");
  EXPECT_EQ(text("SELECT is_active FROM products WHERE id = " + q), "0");
  // Invoiced: only deactivated, its barcodes and stock rows kept.
  EXPECT_EQ(text("SELECT COUNT(*) FROM barcodes WHERE variant_id = " + q), "2");
  EXPECT_EQ(text("SELECT quantity FROM warehouse_stocks WHERE warehouse_id = 'wh-02' AND product_id = " + q), "3.0");
  EXPECT_EQ(text("SELECT COUNT(*) FROM products WHERE id = 'p-free'"), "0");

  // Reactivate with an opening quantity.
  EXPECT_EQ(ok("erp_reactivate_product", R"({"productId":")" + id + R"(","initialStock":5,"barcode":" 333 "})"),
            "null");
  EXPECT_EQ(text("SELECT is_active FROM products WHERE id = " + q), "1");
  // No warehouse is named, so the quantity goes to wh-01. It is set, not added to the 6 from
  // creation, which would give 11.
  EXPECT_EQ(text("SELECT quantity FROM warehouse_stocks WHERE warehouse_id = 'wh-01' AND product_id = " + q), "5.0");
  EXPECT_EQ(text("SELECT variant_id FROM barcodes WHERE barcode = '333'"), id);

  // None of these ids exists and x comes twice, yet the answer is 3: the count follows the ids
  // given, not the rows removed.
  EXPECT_EQ(ok("erp_bulk_delete_products", R"({"productIds":["x","y","x"]})"), "3");
}

TEST_F(CatalogCliTest, BulkImport) {
  // An object left open after a comma; each use adds the remaining fields and the closing brace.
  const std::string row = R"({"product_type":"SIMPLE","unit_id":"unit-adet","vat_rate":1000,"purchase_price":1,)"
                          R"("sale_price":2,"min_stock_level":0,"barcodes":[],)";
  const std::string json = R"({"products":[)" + row + R"("code":"A","name":"Bir"},)" + row +
                           R"("code":"B","name":"  "},)" + row + R"("code":"C","name":" Üç ","vat_rate":-1},)" + row +
                           R"("code":"D","name":"Dört","warehouse_id":"wh-yok"},)" + row +
                           R"("id":"p5","code":"A","name":"Beş","initial_stock":2}]})";
  // ok() expects exit code 0 although three of the five rows are refused: refused rows are part of
  // the answer, not a failure of the call.
  const std::string out = ok("erp_bulk_create_products", json);
  // Rows 1 and 5 go in, one with a drawn id and one with its own. Row 2 has a blank name, so its
  // message carries no name in brackets; the others show the trimmed one. refused repeats each
  // refusal with the row number and name split off the text.
  const std::regex shape(
      R"(\{"success_count":2,"created_ids":\["prod-[0-9]+-[0-9a-f]{8}","p5"\],"errors":\["2\. satır: Ürün adı boş olamaz",)"
      R"("3\. satır \(Üç\): KDV oranı geçersiz","4\. satır \(Dört\): Depo bulunamadı: wh-yok"\],)"
      R"("refused":\[\{"row":2,"field":"name","text":"Ürün adı boş olamaz"\},)"
      R"(\{"row":3,"field":"vat_rate","text":"KDV oranı geçersiz"\},)"
      R"(\{"row":4,"field":"warehouse_id","text":"Depo bulunamadı: wh-yok"\}\]\})");
  EXPECT_TRUE(std::regex_match(out, shape)) << out;
  // Row 1 of the same import already took code A, so row 5 gets a suffix instead of a refusal.
  EXPECT_TRUE(std::regex_match(text("SELECT code FROM products WHERE id = 'p5'"), std::regex("A-[0-9A-F]{4}")));
  EXPECT_EQ(text("SELECT COUNT(*) FROM products"), "2");
}

// The import's rows come straight from the call's text; calls that reader
// leaves are read from the call document, with the same texts as any command.
TEST_F(CatalogCliTest, BulkImportArguments) {
  // Left open like the row above but without a trailing comma, so an addition starts with one and
  // a bare brace gives the row without a name.
  const std::string row = R"({"product_type":"SIMPLE","code":"A","unit_id":"unit-adet","vat_rate":1000,)"
                          R"("purchase_price":1,"sale_price":2,"min_stock_level":0,"barcodes":[])";
  const std::string prefix = "Geçersiz argüman: `products`";
  struct Case {
    std::string args;
    std::string error;
  };
  // These faults end the whole call with exit code 1, unlike a refused row. In the third case
  // sale_price comes twice, 2 and then 2.5, and the later value is the one complained about.
  const std::vector<Case> refused = {
      {R"({})", "Geçersiz argüman: `products` eksik (erp_bulk_create_products komutu bu değeri bekliyor)"},
      {R"({"products":[)" + row + "}]}", prefix + " alanında `name` eksik"},
      {R"({"products":[)" + row + R"(,"name":"Bir","sale_price":2.5}]})",
       prefix + " alanında tam sayı bekleniyordu, ondalıklı sayı (2.5) geldi"},
      {R"({"products":{"name":"Bir"}})", prefix + " alanında liste bekleniyordu, nesne geldi"},
  };
  for (const auto& c : refused) EXPECT_EQ(fails("erp_bulk_create_products", c.args), c.error) << c.args;
  EXPECT_EQ(text("SELECT COUNT(*) FROM products"), "0");
  // A repeated key: the last one counts, in the call and in a row.
  const std::string out = ok("erp_bulk_create_products", R"({"products":[],"products":[)" + row +
                                                             R"(,"name":"Bir","name":"İki","id":"p1"}]})");
  // Had the first, empty products list counted, success_count would be 0.
  EXPECT_EQ(out, R"({"success_count":1,"created_ids":["p1"],"errors":[],"refused":[]})");
  EXPECT_EQ(text("SELECT name FROM products WHERE id = 'p1'"), "İki");
}

TEST_F(CatalogCliTest, Categories) {
  const std::string made = ok("erp_create_category", R"({"name":"  Ayakkabı  "})");
  // The raw string needs its own delimiter, re, because the pattern itself contains a bracket
  // followed by a quote, which would end a plain one.
  const std::regex shape(R"re(\{"id":"(cat-[0-9]+-[0-9a-f]{8})","name":"Ayakkabı","parent_id":null\})re");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(made, m, shape)) << made;
  // Copied out as a string, because the match only points into made.
  const std::string parent = m[1];
  const std::string child = ok("erp_create_category", R"({"name":"Bot","parentId":")" + parent + "\"}");
  EXPECT_NE(child.find(R"("parent_id":")" + parent + "\"}"), std::string::npos) << child;
  // Bot still refers to its parent, so the foreign key refuses the delete. A product's link,
  // tested below, does not block it.
  EXPECT_EQ(fails("erp_delete_category", R"({"categoryId":")" + parent + "\"}"),
            "SQLite Veritabanı Hatası: Kayıt, bulunmayan bir kayda bağlanıyor ya da başka kayıtlar ona bağlı. Seçilen kayıtların hâlâ var olduğunu kontrol edip yeniden deneyin.");

  ok("erp_create_product", card(R"("id":"p1","code":"K-1","name":"Bir","category_id":"cat-gida")"));
  EXPECT_EQ(text("SELECT category_id FROM products WHERE id = 'p1'"), "cat-gida");
  EXPECT_EQ(ok("erp_delete_category", R"({"categoryId":"cat-gida"})"), "null");
  // The product survives its category and just loses the link; NULL here is the word text()
  // returns for SQL NULL.
  EXPECT_EQ(text("SELECT category_id FROM products WHERE id = 'p1'"), "NULL");
}

}  // namespace
}  // namespace pelvaro::catalog
