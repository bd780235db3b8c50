/*
 * Runs the warehouse commands end to end: creating and deleting warehouses, single and list
 * transfers, stock counts and bulk updates. Each command goes in as JSON, and the tests then read
 * the tables to see what was written. A recurring check is that a refused call leaves stock and
 * documents as they were, even when an earlier item of the same list was valid. Error texts are
 * mostly compared in full, since they are what the user sees.
 */
#include <gtest/gtest.h>

#include <regex>

#include "support/core_fixture.hpp"

namespace pelvaro {
namespace {

// Stock starts in wh-01 alone, with 8 of p-a and 2 of p-b; wh-02 and wh-03 are used without being
// inserted here.
class InventoryTest : public test::CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    exec(R"sql(
      INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('p-a', 'A', 'Gömlek', 'unit-adet', 0);
      INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('p-b', 'B', 'Pantolon', 'unit-adet', 0);
      INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at)
        VALUES ('ws-a1', 'wh-01', 'p-a', NULL, 8, 0);
      INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at)
        VALUES ('ws-b1', 'wh-01', 'p-b', NULL, 2, 0);
    )sql");
  }
  // Reads through a connection of its own, so it sees what has been committed to the file. A
  // missing row and a row of 0 both read as 0.0, and rows that belong to a variant are left out.
  double stock(const char* wh, const char* product) {
    auto conn = db::Connection::open(path_);
    auto st = conn->prepare(
        "SELECT COALESCE(SUM(quantity), 0.0) FROM warehouse_stocks WHERE warehouse_id = ?1 AND product_id = ?2 AND "
        "variant_id IS NULL");
    (void)st->bind_all(std::string(wh), std::string(product));
    (void)st->step();
    return st->get_double(0);
  }
  // Packs two counts into one number: 1002 is one transfer with two lines. This stays readable as
  // long as there are fewer than 1000 lines.
  std::int64_t documents() { return query_int("SELECT (SELECT count(*) FROM stock_transfers) * 1000 + (SELECT count(*) FROM stock_transfer_lines)"); }
};

TEST_F(InventoryTest, CreateWarehouseDefaultsAndDefaultMark) {
  // A blank code is replaced by a generated one, "D-" and two digits, and the name is trimmed.
  auto row = ok("erp_create_warehouse", R"({"code":"  ","name":"  Yeni Depo "})");
  EXPECT_TRUE(std::regex_match(row, std::regex(R"(\{"id":"wh-\d+-[0-9a-f]{8}","branch_id":"branch-01","code":"D-\d\d","name":"Yeni Depo","is_default":false,"is_active":true\})")))
      << row;
  // Both the dotless ı and the dotted i become a plain I, so the upper-casing does not follow the
  // Turkish rule that gives İ.
  auto upper = ok("erp_create_warehouse", R"({"code":" ıiç-x1 ","name":"Depo","isDefault":true})");
  EXPECT_NE(upper.find(R"("code":"IIÇ-X1")"), std::string::npos) << upper;
  // The new default takes the mark from wh-01, so there is still exactly one.
  EXPECT_EQ(query_int("SELECT count(*) FROM warehouses WHERE is_default = 1"), 1);
  EXPECT_EQ(query_int("SELECT is_default FROM warehouses WHERE id = 'wh-01'"), 0);
  EXPECT_EQ(fails("erp_create_warehouse", R"({"code":"X","name":" "})"), "Depo adı boş olamaz");
  // A missing code is an error, unlike the blank one above, which is filled in.
  EXPECT_EQ(fails("erp_create_warehouse", R"({"name":"x"})"),
            "Geçersiz argüman: `code` eksik (erp_create_warehouse komutu bu değeri bekliyor)");
}

TEST_F(InventoryTest, DeleteWarehouseRules) {
  // wh-01 holds stock as well, but being the default is what gets it refused.
  EXPECT_EQ(fails("erp_delete_warehouse", R"({"warehouseId":"wh-01"})"), "Doğrulama Hatası: Varsayılan ana depo silinemez.");
  // Holding stock (even a negative one): deactivated, rows kept.
  exec("INSERT INTO warehouse_stocks (id, warehouse_id, product_id, quantity, updated_at) VALUES ('ws-n', 'wh-02', 'p-a', -2, 0)");
  // The test is for stock other than zero, not above it: -2 is enough to keep the warehouse.
  EXPECT_EQ(ok("erp_delete_warehouse", R"({"warehouseId":"wh-02"})"), "null");
  EXPECT_EQ(query_int("SELECT is_active FROM warehouses WHERE id = 'wh-02'"), 0);
  EXPECT_EQ(query_int("SELECT count(*) FROM warehouse_stocks WHERE warehouse_id = 'wh-02'"), 1);
  // Zero rows only: rows and warehouse removed.
  exec("INSERT INTO warehouse_stocks (id, warehouse_id, product_id, quantity, updated_at) VALUES ('ws-z', 'wh-03', 'p-a', 0, 0)");
  EXPECT_EQ(ok("erp_delete_warehouse", R"({"warehouseId":"wh-03"})"), "null");
  EXPECT_EQ(query_int("SELECT count(*) FROM warehouses WHERE id = 'wh-03'"), 0);
  // An unknown id is answered like a successful delete.
  EXPECT_EQ(ok("erp_delete_warehouse", R"({"warehouseId":"nope"})"), "null");
}

TEST_F(InventoryTest, DeleteWarehouseNamedByATransferIsRefused) {
  auto wh = ok("erp_create_warehouse", R"({"code":"T","name":"Geçici"})");
  // The answer starts with `{"id":"`, 7 characters, and the id runs to the next quote.
  std::string id = wh.substr(7, wh.find('"', 7) - 7);
  // One piece goes in and comes back out, so the new warehouse ends with zero stock. It would
  // qualify for removal if the transfers did not still name it.
  ASSERT_TRUE(call("erp_execute_stock_transfer",
                   R"({"fromWarehouseId":"wh-01","toWarehouseId":")" + id + R"(","productId":"p-a","quantity":1})"));
  ASSERT_TRUE(call("erp_execute_stock_transfer",
                   R"({"fromWarehouseId":")" + id + R"(","toWarehouseId":"wh-01","productId":"p-a","quantity":1})"));
  // The refusal comes from the database's foreign key, reported in the user's language.
  auto err = fails("erp_delete_warehouse", R"({"warehouseId":")" + id + R"("})");
  EXPECT_EQ(err, "SQLite Veritabanı Hatası: Kayıt, bulunmayan bir kayda bağlanıyor ya da başka kayıtlar ona bağlı. Seçilen kayıtların hâlâ var olduğunu kontrol edip yeniden deneyin.");
  // The zero stock must not lead to a half-finished delete: the warehouse is still there.
  EXPECT_EQ(query_int("SELECT count(*) FROM warehouses WHERE id = '" + id + "'"), 1);
}

TEST_F(InventoryTest, SingleTransferChecksAndMoves) {
  // The cases also pin the order of the checks. The first has both equal warehouses and a zero
  // quantity, and the warehouses win. 1e-10 is positive but under 0,001, and it gets the range
  // message although wh-02 has no stock to give.
  struct Case {
    const char* args;
    const char* error;
  } refusals[] = {
      {R"({"fromWarehouseId":"wh-01","toWarehouseId":"wh-01","productId":"p-a","quantity":0})",
       "Çıkış ve giriş deposu aynı olamaz"},
      {R"({"fromWarehouseId":"wh-01","toWarehouseId":"wh-02","productId":"p-a","quantity":0})",
       "Transfer miktarı pozitif olmalıdır"},
      {R"({"fromWarehouseId":"wh-01","toWarehouseId":"WH-01","productId":"p-a","quantity":1})",
       "Doğrulama Hatası: Çıkış veya giriş deposu bulunamadı"},
      {R"({"fromWarehouseId":"wh-01","toWarehouseId":"wh-02","productId":"p-b","quantity":2.01})",
       "Doğrulama Hatası: Çıkış deposunda yeterli stok bulunmuyor (Mevcut: 2.00, İstenen: 2.01)"},
      {R"({"fromWarehouseId":"wh-02","toWarehouseId":"wh-01","productId":"p-a","quantity":5})",
       "Doğrulama Hatası: Çıkış deposunda yeterli stok bulunmuyor (Mevcut: 0.00, İstenen: 5.00)"},
      {R"({"fromWarehouseId":"wh-02","toWarehouseId":"wh-01","productId":"p-a","quantity":1e-10})",
       "Doğrulama Hatası: Transfer miktarı 0,001 ile 1.000.000.000 arasında olmalıdır."},
      {R"({"fromWarehouseId":"wh-01","toWarehouseId":"wh-02","productId":"p-a","quantity":1000000001})",
       "Doğrulama Hatası: Transfer miktarı 0,001 ile 1.000.000.000 arasında olmalıdır."},
  };
  // Ids are compared by exact case: "WH-01" passes the same-warehouse check and is then not found.
  for (const auto& c : refusals) EXPECT_EQ(fails("erp_execute_stock_transfer", c.args), c.error) << c.args;
  EXPECT_EQ(documents(), 0);

  // Asks for 5e-10 more than the 2 in stock. The stock check tolerates a difference this small,
  // while 2.01 was refused above.
  auto id = ok("erp_execute_stock_transfer",
               R"({"fromWarehouseId":"wh-01","toWarehouseId":"wh-02","productId":"p-b","quantity":2.0000000005})");
  EXPECT_TRUE(std::regex_match(id, std::regex(R"("TRF-\d+-[0-9a-f]{8}")"))) << id;
  // The full amount is subtracted, so the source ends a hair below zero instead of being rounded
  // to it.
  EXPECT_LT(stock("wh-01", "p-b"), 0.0);
  EXPECT_NEAR(stock("wh-02", "p-b"), 2.0, 1e-8);
  // One transfer with one line.
  EXPECT_EQ(documents(), 1001);
  // wh-02 had no row for p-b, so the transfer has to create one.
  EXPECT_EQ(query_text("SELECT substr(id, 1, 3) FROM warehouse_stocks WHERE warehouse_id = 'wh-02'"), "ws-");
  // Notes left out of the call are stored as NULL.
  EXPECT_EQ(query_int("SELECT notes IS NULL FROM stock_transfers"), 1);
}

TEST_F(InventoryTest, BulkTransferIsAllOrNothing) {
  // Items without a positive quantity are dropped first, which leaves this list empty.
  EXPECT_EQ(fails("erp_execute_bulk_stock_transfer",
                  R"({"fromWarehouseId":"wh-01","toWarehouseId":"wh-02","items":[{"product_id":"p-a","quantity":0}]})"),
            "Transfer listesinde geçerli pozitif miktarda en az bir ürün bulunmalıdır");
  // An item may be a positional array or an object, and the key may be productId or product_id.
  // The second item is checked against what the first left: 8 - 5 = 3, less than the 5 asked for.
  EXPECT_EQ(fails("erp_execute_bulk_stock_transfer",
                  R"({"fromWarehouseId":"wh-01","toWarehouseId":"wh-02","items":[["p-a",5],{"productId":"p-a","quantity":5}]})"),
            "Doğrulama Hatası: Çıkış deposunda yeterli stok bulunmuyor (Ürün ID: p-a, Mevcut: 3.00, İstenen: 5.00)");
  // The first item's move of 5 is undone with the rest.
  EXPECT_EQ(stock("wh-01", "p-a"), 8.0);
  EXPECT_EQ(documents(), 0);

  // The item with -1 is skipped before its product is looked up, so the unknown "x" does no harm.
  // The other two take 5 + 3 = 8, all that wh-01 has.
  auto id = ok("erp_execute_bulk_stock_transfer",
               R"({"fromWarehouseId":"wh-01","toWarehouseId":"wh-02","notes":"","items":[
                   {"product_id":"p-a","quantity":5},{"product_id":"x","quantity":-1},{"product_id":"p-a","quantity":3}]})");
  EXPECT_EQ(stock("wh-01", "p-a"), 0.0);
  EXPECT_EQ(stock("wh-02", "p-a"), 8.0);
  // One transfer with two lines: repeated products are not merged, and the skipped item leaves no
  // line.
  EXPECT_EQ(documents(), 1002);
  EXPECT_EQ(query_text("SELECT notes FROM stock_transfers"), "");
  // Every row of one list transfer carries the seconds of its id.
  std::string secs = id.substr(5, id.find('-', 5) - 5);
  EXPECT_EQ(query_int("SELECT count(*) FROM warehouse_stocks WHERE product_id = 'p-a' AND updated_at != " + secs), 0);
}

TEST_F(InventoryTest, StockCountRecordsAndReplaces) {
  // The quantity, the warehouse and the product are each refused with a message of their own.
  EXPECT_EQ(fails("erp_execute_stock_count", R"({"payload":{"warehouse_id":"wh-01","product_id":"p-a","counted_quantity":-1}})"),
            "Sayılan miktar geçerli ve sıfır veya pozitif bir sayı olmalıdır");
  EXPECT_EQ(fails("erp_execute_stock_count", R"({"payload":{"warehouse_id":"nope","product_id":"p-a","counted_quantity":1}})"),
            "Doğrulama Hatası: Seçilen depo bulunamadı");
  EXPECT_EQ(fails("erp_execute_stock_count", R"({"payload":{"warehouse_id":"wh-01","product_id":"nope","counted_quantity":1}})"),
            "Doğrulama Hatası: Seçilen ürün bulunamadı");
  auto id = ok("erp_execute_stock_count", R"({"payload":{"warehouse_id":"wh-01","product_id":"p-a","counted_quantity":5.5}})");
  // The answer is a JSON string, hence the leading quote in the prefix.
  EXPECT_EQ(id.rfind("\"CNT-", 0), 0u);
  // The difference is counted minus expected: 5.5 - 8.0 = -2.5.
  EXPECT_EQ(query_text("SELECT expected_qty || '|' || counted_qty || '|' || difference_qty FROM stock_count_lines"),
            "8.0|5.5|-2.5");
  EXPECT_EQ(stock("wh-01", "p-a"), 5.5);
  // The count replaces the stock row instead of updating it, so the old id is gone; code that
  // keeps a row's id across a count would lose it.
  EXPECT_EQ(query_int("SELECT count(*) FROM warehouse_stocks WHERE id = 'ws-a1'"), 0);
  // A second count sees the first one's figure; nothing goes to the movements or the outbox.
  ok("erp_execute_stock_count", R"({"payload":{"warehouse_id":"wh-02","product_id":"p-a","counted_quantity":0}})");
  // p-a had no row in wh-02, and a missing row counts as an expected 0.
  EXPECT_EQ(query_text("SELECT expected_qty FROM stock_count_lines WHERE counted_qty = 0"), "0.0");
  EXPECT_EQ(query_int("SELECT (SELECT count(*) FROM stock_movements) + (SELECT count(*) FROM outbox_events)"), 0);
}

// A count sent again under its form's id (its answer was lost) answers the
// document already written and writes nothing more.
TEST_F(InventoryTest, ACountSentAgainUnderItsIdWritesOneDocument) {
  const std::string args =
      R"({"payload":{"warehouse_id":"wh-01","product_id":"p-a","counted_quantity":3,"count_id":"CNT-form-1"}})";
  EXPECT_EQ(ok("erp_execute_stock_count", args), "\"CNT-form-1\"");
  // Moves the stock away from the counted 3, so that a repeat which wrote again would show by
  // setting it back.
  exec("UPDATE warehouse_stocks SET quantity = 4 WHERE product_id = 'p-a'");  // a sale meanwhile
  EXPECT_EQ(ok("erp_execute_stock_count", args), "\"CNT-form-1\"");
  // 11 is one count document and one line, packed as 1 * 10 + 1.
  EXPECT_EQ(query_int("SELECT (SELECT count(*) FROM stock_counts) * 10 + (SELECT count(*) FROM stock_count_lines)"), 11);
  // Still 4: the repeat returned the known id without touching the stock.
  EXPECT_EQ(stock("wh-01", "p-a"), 4.0);
  // A blank id is refused, whereas a count without the field gets a generated id.
  EXPECT_EQ(fails("erp_execute_stock_count",
                  R"({"payload":{"warehouse_id":"wh-01","product_id":"p-a","counted_quantity":3,"count_id":"  "}})"),
            "Sayım belgesinin kimliği geçersiz");
}

TEST_F(InventoryTest, BulkUpdateWritesEveryItemOrNone) {
  // With no items the warehouse is not looked up, so even an unknown one gives 0.
  EXPECT_EQ(ok("erp_bulk_update_stocks", R"({"items":[],"warehouseId":"nowhere"})"), "0");
  // The answer counts items, not products: 3 for two products. For a repeated product the last
  // figure stands, so p-a ends at 7.
  EXPECT_EQ(ok("erp_bulk_update_stocks", R"({"items":[{"product_id":"p-a","quantity":4},{"product_id":"p-a","quantity":7},{"product_id":"p-b","quantity":0.005}]})"),
            "3");
  // No warehouse was named, and the figures landed in wh-01.
  EXPECT_EQ(stock("wh-01", "p-a"), 7.0);
  EXPECT_EQ(stock("wh-01", "p-b"), 0.005);
  // A figure below zero, or past 10^9, is no stock to set; nothing is written.
  EXPECT_EQ(fails("erp_bulk_update_stocks", R"({"items":[{"product_id":"p-a","quantity":1},{"product_id":"p-b","quantity":-5}]})"),
            "Doğrulama Hatası: 2. satırın stok miktarı 0 ya da 0,001 ile 1.000.000.000 arasında olmalıdır.");
  // Item 1 was valid but is not written, because item 2, named by its place from 1, was refused.
  EXPECT_EQ(stock("wh-01", "p-a"), 7.0);
  // The warehouse id is trimmed here, and the missing row for p-a in wh-02 is created.
  EXPECT_EQ(ok("erp_bulk_update_stocks", R"({"items":[{"product_id":"p-a","quantity":1}],"warehouseId":"  wh-02 "})"), "1");
  EXPECT_EQ(stock("wh-02", "p-a"), 1.0);
  // The unknown product comes last on purpose: two valid items precede it, and their figure of 9
  // must not remain.
  auto err = fails("erp_bulk_update_stocks",
                   R"({"items":[{"product_id":"p-a","quantity":9},{"product_id":"p-b","quantity":9},{"product_id":"zz","quantity":9}]})");
  EXPECT_EQ(err, "Kayıt Bulunamadı: Ürün bulunamadı: zz");
  // Both products still hold the figures of the earlier successful update.
  EXPECT_EQ(stock("wh-01", "p-a"), 7.0);
  EXPECT_EQ(stock("wh-01", "p-b"), 0.005);
}

}  // namespace
}  // namespace pelvaro
