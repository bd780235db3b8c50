/*
 * Saves edited product cards, switches inactive products back on, and checks the rows this leaves
 * behind. Saves go through update_product with a payload that edit builds, and the tests then read
 * products, barcodes and warehouse_stocks with SQL, so what counts is the stored state as well as
 * the returned result. Refusals are compared by their full text. Steps within a test build on each
 * other: later saves reuse the payload and the rows that earlier steps left, so their order
 * matters.
 */
#include <limits>

#include "catalog/catalog_fixture.hpp"
#include "catalog/product_reactivate.hpp"
#include "catalog/product_update.hpp"

namespace pelvaro::catalog {
namespace {

using testing::edit;
using testing::matches;

class ProductUpdateTest : public testing::CatalogFixture {
 protected:
  void SetUp() override {
    CatalogFixture::SetUp();
    seed_product("p1", "K-1");
    // OLD gives p1 a barcode that a successful save must replace and that a refused save must
    // leave in place.
    exec("INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('OLD', 'p1', 1)");
  }
  // ASSERT_TRUE leaves only this helper when it fails, so the calling test records the failure and
  // still runs its remaining steps. The payload is taken by value, which lets a test change its
  // own copy and save again.
  void update_ok(UpdateProductPayload p) {
    auto r = update_product(state(), std::move(p));
    ASSERT_TRUE(r) << r.error();
  }
};

TEST_F(ProductUpdateTest, Checks) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    // The cases are captureless lambdas stored as plain function pointers, so they cannot capture
    // nan. It is handed to them as the second argument instead.
    void (*change)(UpdateProductPayload&, double);
    const char* message;
  } cases[] = {
      {[](auto& p, double) { p.name = "  "; }, "Ürün adı boş olamaz"},
      {[](auto& p, double) { p.sale_price = -1; }, "Alış ve satış fiyatı negatif olamaz"},
      {[](auto& p, double) { p.vat_rate = 100001; }, "KDV oranı geçersiz"},
      {[](auto& p, double) { p.vat_rate = -1; }, "KDV oranı geçersiz"},
      {[](auto& p, double) { p.min_stock_level = -1; }, "Kritik stok seviyesi negatif olamaz"},
      {[](auto& p, double n) { p.min_stock_level = n; }, "Kritik stok seviyesi negatif olamaz"},
      {[](auto& p, double n) { p.current_stock = n; }, "Stok miktarı geçerli bir sayı olmalıdır"},
  };
  for (const auto& c : cases) {
    // A fresh valid payload for each case means that the one changed field alone causes the
    // refusal. The NaN cases matter because NaN < 0 is false: a bare test for negative values
    // would let them through.
    UpdateProductPayload p = edit("p1", "K-1");
    c.change(p, nan);
    auto r = update_product(state(), p);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.message);
  }
  UpdateProductPayload zero = edit("p1", "K-1");
  // -0.0 has its sign bit set but compares equal to 0, so it is tried apart from the -1 case.
  zero.min_stock_level = -0.0;
  EXPECT_FALSE(check_update_payload(zero));
}

TEST_F(ProductUpdateTest, OverwritesFieldsAndReplacesBarcodes) {
  exec("INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('p2', 'K-2', 'Diğer', 'unit-adet', 1)");
  exec("INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('TAKEN', 'p2', 1)");
  // Made inactive first, so that the later is_active check shows that saving a card does not
  // switch the product back on.
  exec("UPDATE products SET is_active = 0 WHERE id = 'p1'");
  UpdateProductPayload p = edit("p1", "  K-1B ", " Yeni Ad ");
  p.purchase_price = 0;
  // " N1 " and "N1" are one barcode after trimming, the empty entry is dropped, and TAKEN is
  // skipped because p2 owns it, without failing the save. N1 and N2 remain, and OLD goes because
  // the list replaces what was there.
  p.barcodes = {" N1 ", "N1", "", "TAKEN", "N2"};
  update_ok(p);
  EXPECT_EQ(query_text("SELECT code || '|' || name FROM products WHERE id = 'p1'"), "K-1B|Yeni Ad");
  EXPECT_EQ(count("SELECT purchase_price FROM products WHERE id = 'p1'"), 0);
  EXPECT_EQ(count("SELECT is_active FROM products WHERE id = 'p1'"), 0);
  EXPECT_EQ(query_text("SELECT group_concat(barcode, ',') FROM (SELECT barcode FROM barcodes WHERE variant_id = 'p1' "
                       "ORDER BY barcode)"),
            "N1,N2");
  EXPECT_EQ(query_text("SELECT variant_id FROM barcodes WHERE barcode = 'TAKEN'"), "p2");
  EXPECT_EQ(count("SELECT COUNT(*) FROM warehouse_stocks"), 0);  // no current_stock: untouched

  // An empty list removes all of the product's barcodes; it does not mean "leave them as they
  // are".
  p.barcodes.clear();
  update_ok(p);
  EXPECT_EQ(count("SELECT COUNT(*) FROM barcodes WHERE variant_id = 'p1'"), 0);
}

TEST_F(ProductUpdateTest, StockRowInTheNamedWarehouse) {
  UpdateProductPayload p = edit("p1", "K-1");
  // A stock of 0 that is given still creates a row, unlike a payload without current_stock, which
  // leaves the table untouched.
  p.current_stock = 0;
  p.warehouse_id = " wh-02 ";
  update_ok(p);
  const std::string row = query_text("SELECT id FROM warehouse_stocks WHERE product_id = 'p1' AND warehouse_id = 'wh-02'");
  EXPECT_TRUE(matches(row, "ws-[0-9]+-[0-9a-f]{8}")) << row;

  // The second save finds the row by product and warehouse and changes its quantity in place,
  // which is why the id stays the same.
  p.current_stock = 4;
  update_ok(p);
  EXPECT_EQ(query_text("SELECT id FROM warehouse_stocks WHERE product_id = 'p1'"), row);  // kept its id
  EXPECT_EQ(count("SELECT quantity FROM warehouse_stocks WHERE product_id = 'p1'"), 4);

  // With no warehouse marked as default, a blank warehouse id still lands in wh-01. The product
  // now has rows in two warehouses, so the query has to name one.
  exec("UPDATE warehouses SET is_default = 0");
  p.warehouse_id = "  ";
  p.current_stock = 2;
  update_ok(p);
  EXPECT_EQ(count("SELECT quantity FROM warehouse_stocks WHERE product_id = 'p1' AND warehouse_id = 'wh-01'"), 2);
}

TEST_F(ProductUpdateTest, RefusalsWriteNothing) {
  exec("INSERT INTO products (id, code, name, unit_id, created_at) VALUES ('p2', 'K-2', 'Diğer', 'unit-adet', 1)");
  struct Case {
    // The id is matched exactly, without the trimming that code, name and warehouse get. For " p1"
    // the message therefore shows two spaces, one of them from the id itself.
    std::string id;
    void (*change)(UpdateProductPayload&);
    const char* message;
  } cases[] = {
      {" p1", [](auto&) {}, "Kayıt Bulunamadı: Ürün bulunamadı:  p1"},
      {"yok", [](auto&) {}, "Kayıt Bulunamadı: Ürün bulunamadı: yok"},
      {"p1", [](auto& p) { p.code = "K-2"; }, "Doğrulama Hatası: Bu stok kodu başka bir üründe kayıtlı: K-2"},
      {"p1", [](auto& p) { p.unit_id = ""; }, "Kayıt Bulunamadı: Birim bulunamadı: "},
      {"p1", [](auto& p) { p.category_id = "cat-yok"; }, "Kayıt Bulunamadı: Kategori bulunamadı: cat-yok"},
      {"p1", [](auto& p) { p.brand_id = "marka-yok"; }, "Kayıt Bulunamadı: Marka bulunamadı: marka-yok"},
      {"p1", [](auto& p) { p.warehouse_id = "wh-yok"; }, "Kayıt Bulunamadı: Depo bulunamadı: wh-yok"},
  };
  for (const auto& c : cases) {
    UpdateProductPayload p = edit(c.id, "K-1", "Değişti");
    // Name, barcodes and stock all differ from the stored card, so a save that wrote something
    // before being refused would show in one of the three queries after the loop.
    p.barcodes = {"NEW"};
    p.current_stock = 3;
    c.change(p);
    auto r = update_product(state(), p);
    ASSERT_FALSE(r) << c.id;
    EXPECT_EQ(r.error(), c.message);
  }
  EXPECT_EQ(query_text("SELECT name FROM products WHERE id = 'p1'"), "Eski");
  EXPECT_EQ(query_text("SELECT group_concat(barcode) FROM barcodes"), "OLD");
  EXPECT_EQ(count("SELECT COUNT(*) FROM warehouse_stocks"), 0);
}

class ProductReactivateTest : public testing::CatalogFixture {
 protected:
  void SetUp() override {
    CatalogFixture::SetUp();
    // The third argument seeds p1 as inactive, which the Refusals test relies on when it expects
    // is_active to be still 0.
    seed_product("p1", "K-1", 0);
  }
  std::expected<void, std::string> reactivate(std::optional<double> stock, std::optional<std::string> barcode = {},
                                              std::optional<std::string> warehouse = {}) {
    return reactivate_product(state(), "p1", stock, std::move(barcode), std::move(warehouse));
  }
};

TEST_F(ProductReactivateTest, InitialStockReplacesTheRow) {
  ASSERT_TRUE(reactivate(5));
  EXPECT_EQ(count("SELECT is_active FROM products WHERE id = 'p1'"), 1);
  EXPECT_EQ(count("SELECT quantity FROM warehouse_stocks WHERE product_id = 'p1' AND warehouse_id = 'wh-01'"), 5);
  const std::string first = query_text("SELECT id FROM warehouse_stocks WHERE product_id = 'p1'");
  EXPECT_TRUE(matches(first, "ws-[0-9]+-[0-9a-f]{8}"));

  ASSERT_TRUE(reactivate(std::nullopt));  // an existing row stays as it was
  EXPECT_EQ(count("SELECT quantity FROM warehouse_stocks WHERE product_id = 'p1'"), 5);

  EXPECT_FALSE(reactivate(-2));  // no stock below zero
  EXPECT_EQ(count("SELECT quantity FROM warehouse_stocks WHERE product_id = 'p1'"), 5);
  // The product is already active by now, and the call is accepted all the same. A given stock
  // sets the quantity to 2; it is not added to the 5.
  ASSERT_TRUE(reactivate(2));
  EXPECT_EQ(count("SELECT quantity FROM warehouse_stocks WHERE product_id = 'p1'"), 2);
  // The id differs because the row is replaced, whereas update_product keeps the id of an existing
  // row.
  EXPECT_NE(query_text("SELECT id FROM warehouse_stocks WHERE product_id = 'p1'"), first);
  EXPECT_EQ(count("SELECT COUNT(*) FROM warehouse_stocks"), 1);
}

TEST_F(ProductReactivateTest, WithoutStockWarehouseAndBarcode) {
  seed_product("p2", "K-2");
  exec("INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('B2', 'p2', 1)");
  ASSERT_TRUE(reactivate(std::nullopt, "  B1 ", " wh-03 "));
  EXPECT_EQ(count("SELECT quantity FROM warehouse_stocks WHERE product_id = 'p1' AND warehouse_id = 'wh-03'"), 0);
  EXPECT_EQ(query_text("SELECT variant_id FROM barcodes WHERE barcode = 'B1'"), "p1");

  // B2 belongs to p2, so it stays there and the call still succeeds. The blank warehouse falls
  // back to wh-01, where a row is made although no stock was given.
  ASSERT_TRUE(reactivate(std::nullopt, "B2", "   "));
  EXPECT_EQ(query_text("SELECT variant_id FROM barcodes WHERE barcode = 'B2'"), "p2");
  EXPECT_EQ(count("SELECT COUNT(*) FROM warehouse_stocks WHERE product_id = 'p1' AND warehouse_id = 'wh-01'"), 1);
}

TEST_F(ProductReactivateTest, Refusals) {
  // Infinity is not below zero, so the check for negative stock alone would not stop it.
  auto nan = reactivate(std::numeric_limits<double>::infinity());
  ASSERT_FALSE(nan);
  EXPECT_EQ(nan.error(), "Stok miktarı geçerli bir sayı olmalıdır");

  // The call brings a barcode along, so the empty barcodes table afterwards shows that nothing was
  // inserted for the unknown product.
  auto unknown = reactivate_product(state(), "yok", 1.0, "B9", std::nullopt);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "Kayıt Bulunamadı: Ürün bulunamadı: yok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM barcodes"), 0);
  EXPECT_EQ(count("SELECT is_active FROM products WHERE id = 'p1'"), 0);
}

// Two forms opened on one card: the later save of the one that read the
// card before the other saved is refused, and nothing of it is written.
TEST_F(ProductUpdateTest, AFormSavesOnlyOverWhatItRead) {
  // A fixed version that both forms claim to have read. Saving a moves updated_at away from 50,
  // which makes the 50 in b stale.
  exec("UPDATE products SET updated_at = 50 WHERE id = 'p1'");
  UpdateProductPayload a = edit("p1", "K-1", "Yeni Ad");
  a.expected_updated_at = 50;
  UpdateProductPayload b = edit("p1", "K-1");
  b.sale_price = 999;
  b.expected_updated_at = 50;
  update_ok(a);
  auto refused = update_product(state(), b);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Doğrulama Hatası: Bu ürün başka bir pencerede değiştirildi; yeniden açın");
  EXPECT_EQ(query_text("SELECT name || '|' || sale_price FROM products WHERE id = 'p1'"),
            "Yeni Ad|" + std::to_string(a.sale_price));
  // Read again, it saves; a save in the same second is still seen.
  b.expected_updated_at = query_int("SELECT updated_at FROM products WHERE id = 'p1'");
  update_ok(b);
  // This is the version b held before its own save. Both saves may fall in one second, so
  // updated_at has to change with each save and cannot be just the current second.
  a.expected_updated_at = b.expected_updated_at;
  EXPECT_FALSE(update_product(state(), a));
  // A form that sends no version saves as before.
  a.expected_updated_at.reset();
  update_ok(a);
}

}  // namespace
}  // namespace pelvaro::catalog
