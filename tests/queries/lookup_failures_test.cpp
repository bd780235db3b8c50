// A lookup that fails for a reason other than a missing row ends the command
// with the database's text and leaves every table as it was: one case per
// lookup family, through the live commands.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/catalog_seed.hpp"
#include "support/core_fixture.hpp"
#include "support/inspect_db.hpp"

namespace pelvaro {
namespace {

// Seeds what the commands need to reach the lookup under test: p-1 with 5 in wh-01 for the
// transfer, the inactive p-off for the reactivation, and model t1 for the matrix cell.
class LookupFailureTest : public test::CoreFixture {
 protected:
  // Also called by the test body before each case, so it has to work on a database that was just
  // created anew.
  void SetUp() override {
    CoreFixture::SetUp();
    exec(test::product_sql({.id = "p-1", .code = "K-1", .name = "Gömlek"}) +
         test::product_sql({.id = "p-off", .code = "K-2", .name = "Kazak", .is_active = "0"}) +
         test::stock_sql("ws-1", "wh-01", "p-1", "5") +
         test::model_sql({.id = "t1", .model_code = "TS-100", .name = "Tişört"}));
  }

  // Row counts of every table there is: equal fingerprints mean nothing changed.
  std::string fingerprint() const {
    // Reads through an inspector opened on the file, apart from the commands being tested.
    auto conn = test::open_inspector(path_);
    auto names = conn.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    std::string out;
    // The table names are read anew on each call, so a dropped table is simply absent and does not
    // cause an error here.
    while (names && *names->step()) {
      const std::string table = names->get_text(0);
      out += table + "=" + std::to_string(test::inspect_int(path_, "SELECT COUNT(*) FROM \"" + table + "\"")) + ";";
    }
    return out;
  }
};

// Left open on purpose: each case appends its last fields and the two closing braces. One row adds
// category_id and so stops at the categories, another leaves it out and gets as far as the
// warehouses.
constexpr const char* kCard =
    R"({"payload":{"product_type":"SIMPLE","code":"K-9","name":"Yeni","unit_id":"unit-adet","vat_rate":1000,)"
    R"("purchase_price":100,"sale_price":200,"min_stock_level":0,"barcodes":["8690000000019"],)";

// The sale is paid in cash with a null account_id, so the command has to look up the cash account
// itself. Its id S-1 is the one the e-Archive row refers to.
const std::string kSale =
    R"({"sale":{"id":"S-1","receipt_no":"R-1","total_gross":200,"total_vat":0,"total_discount":0,)"
    R"("payment_method":"CASH","account_id":null,"items":[{"id":"L-1","variant_id":"p-1","barcode":"869",)"
    R"("item_name":"Gömlek","quantity":1,"unit_price":200,"vat_rate":0,"vat_amount":0,"line_total":200}],)"
    R"("created_at":1700000000}})";

// Each row breaks one table, runs a command that reads it, and expects SQLite's own message behind
// the Turkish prefix. The destination row of a transfer needs a trigger instead: with
// warehouse_stocks dropped the command would already stop at the source stock, as another row
// shows. The trigger leaves reads working and refuses the insert for wh-02, which has no row for
// p-1 yet.
TEST_F(LookupFailureTest, AFailingLookupEndsTheCommandAndChangesNothing) {
  struct Case {
    const char* family;
    const char* breakage;  // run with foreign keys off, so parents can go
    const char* command;
    std::string args;
    const char* text;
    // Null for the rows that need no earlier command; only the e-Archive row has to record a sale
    // first.
    const char* setup_command = nullptr;  // run before the breakage
    std::string setup_args = {};
  } cases[] = {
      {"catalog: category of a card", "DROP TABLE categories", "erp_create_product",
       std::string(kCard) + R"("category_id":"cat-gida","warehouse_id":"wh-02"}})",
       "SQLite Veritabanı Hatası: no such table: categories"},
      {"catalog: barcode of a matrix cell", "DROP TABLE barcodes", "batch_create_matrix_variants",
       R"({"request":{"template_id":"t1","variants":[{"color":"Mavi","size":"M","quantity":2}]}})",
       "SQLite Veritabanı Hatası: no such table: barcodes"},
      {"catalog: usage of a product", "DROP TABLE sale_items", "erp_delete_product", R"({"productId":"p-1"})",
       "SQLite Veritabanı Hatası: no such table: sale_items"},
      {"inventory: source stock of a transfer", "DROP TABLE warehouse_stocks", "erp_execute_stock_transfer",
       R"({"fromWarehouseId":"wh-01","toWarehouseId":"wh-02","productId":"p-1","quantity":1})",
       "SQLite Veritabanı Hatası: no such table: warehouse_stocks"},
      {"inventory: default warehouse", "DROP TABLE warehouses", "erp_reactivate_product",
       R"({"productId":"p-off"})", "SQLite Veritabanı Hatası: no such table: warehouses"},
      {"accounting: cash account of a sale", "DROP TABLE cash_bank_accounts", "record_sale", kSale,
       "SQLite Veritabanı Hatası: no such table: cash_bank_accounts"},
      {"accounting: cash account of a customer payment", "DROP TABLE cash_bank_accounts", "record_customer_payment",
       R"({"customerId":"cust-001","amountKurus":500,"description":"Tahsilat"})",
       "SQLite Veritabanı Hatası: no such table: cash_bank_accounts"},
      {"inventory: warehouse of a card", "DROP TABLE warehouses", "erp_create_product",
       std::string(kCard) + R"("warehouse_id":"wh-02"}})",
       "SQLite Veritabanı Hatası: no such table: warehouses"},
      {"inventory: destination stock row of a transfer",
       "CREATE TRIGGER refuse_stock BEFORE INSERT ON warehouse_stocks BEGIN SELECT RAISE(ABORT, 'stok yazılamadı'); END",
       "erp_execute_stock_transfer",
       R"({"fromWarehouseId":"wh-01","toWarehouseId":"wh-02","productId":"p-1","quantity":1})",
       "SQLite Veritabanı Hatası: stok yazılamadı"},
      {"invoicing: number of an e-Archive invoice", "DROP TABLE earchive_invoices", "send_earchive_invoice",
       R"({"saleId":"S-1","invoiceNo":"GIB2024000000001"})", "SQLite Veritabanı Hatası: no such table: earchive_invoices",
       "record_sale", kSale},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family);
    // A fresh database for each case.
    TearDown();
    // SQLite may keep a write-ahead log and a shared-memory file beside the database. They go too,
    // so that no old log meets the new file.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path_ + suffix);
    // GoogleTest has already run SetUp once before the body and will run TearDown once after it,
    // so the calls in this loop stay paired.
    SetUp();
    // Runs while all the tables are still there, since the sale could not be recorded after the
    // breakage.
    if (c.setup_command) ok(c.setup_command, c.setup_args);
    exec(std::string("PRAGMA foreign_keys = OFF; ") + c.breakage);
    // Taken after the breakage, so that the dropped table does not itself count as a change.
    const std::string before = fingerprint();
    EXPECT_EQ(fails(c.command, c.args), c.text);
    EXPECT_EQ(fingerprint(), before);
  }
}

}  // namespace
}  // namespace pelvaro
