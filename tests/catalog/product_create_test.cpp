/*
 * Drives product creation from payload to stored rows: check_create_payload refuses bad values
 * before any write, create_product then inserts, updates or revives a product together with its
 * barcodes and stock row, and free_generated_barcode_from looks for an unused in-store number. The
 * payload tests start from card(...), change a few fields and read the result back with SQL, since
 * create_product returns only an id or an error text. Which product a payload lands on depends on
 * its id and code together, and several fields behave differently on insert and on update.
 */
#include <cmath>
#include <limits>

#include "catalog/catalog_fixture.hpp"
#include "catalog/generated_barcode.hpp"
#include "catalog/product_create.hpp"
#include "hardware/barcode_generator.hpp"

namespace pelvaro::catalog {
namespace {

using testing::card;
using testing::matches;

class ProductCreateTest : public testing::CatalogFixture {
 protected:
  // Returns the product's id, or an empty string after recording a failure, so a failed create
  // also shows up in the caller's comparisons.
  std::string create_ok(CreateProductPayload p) {
    auto r = create_product(state(), std::move(p));
    EXPECT_TRUE(r) << (r ? "" : r.error());
    return r ? *r : std::string();
  }
  std::string product_text(const std::string& id, const std::string& column) const {
    return query_text("SELECT " + column + " FROM products WHERE id = '" + id + "'");
  }
  std::int64_t product_int(const std::string& id, const std::string& column) const {
    return query_int("SELECT " + column + " FROM products WHERE id = '" + id + "'");
  }
};

TEST_F(ProductCreateTest, ChecksRefuseBeforeAnythingIsQueued) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A lambda that captures cannot convert to a function pointer, so NaN and infinity arrive as
  // arguments. Limits are tried from both sides: a vat_rate of 100000 passes and 100001 does not;
  // a sale price of 2^53 = 9,007,199,254,740,992 hundredths, the 90.071.992.547.409,92 TL of the
  // message, passes and one more does not. The order of the checks shows too: an initial stock of
  // minus infinity gets the not-a-valid-number message, while -2 gets the range message.
  struct Case {
    void (*change)(CreateProductPayload&, double, double);
    const char* message;  // nullptr: passes
  } cases[] = {
      {[](auto& p, double, double) { p.name = " \t "; }, "Ürün adı boş olamaz"},
      {[](auto& p, double, double) { p.purchase_price = -1; }, "Alış ve satış fiyatı negatif olamaz"},
      {[](auto& p, double, double) { p.sale_price = -1; }, "Alış ve satış fiyatı negatif olamaz"},
      {[](auto& p, double, double) { p.vat_rate = 100001; }, "KDV oranı geçersiz"},
      {[](auto& p, double, double) { p.vat_rate = -1; }, "KDV oranı geçersiz"},
      {[](auto& p, double n, double) { p.initial_stock = n; }, "Stok miktarı geçerli bir sayı olmalıdır"},
      {[](auto& p, double, double i) { p.initial_stock = -i; }, "Stok miktarı geçerli bir sayı olmalıdır"},
      {[](auto& p, double, double i) { p.min_stock_level = i; }, "Kritik stok seviyesi negatif olamaz"},
      // The update and the import refuse a negative minimum too.
      {[](auto& p, double, double) { p.min_stock_level = -5; }, "Kritik stok seviyesi negatif olamaz"},
      {[](auto& p, double, double) { p.vat_rate = 100000; }, nullptr},
      {[](auto& p, double, double) { p.initial_stock = 2.5; }, nullptr},
      // Each kind of value within its one rule.
      {[](auto& p, double, double) { p.initial_stock = -2; },
       "Stok miktarı 0 ya da 0,001 ile 1.000.000.000 arasında olmalıdır."},
      {[](auto& p, double, double) { p.initial_stock = 1e19; },
       "Stok miktarı 0 ya da 0,001 ile 1.000.000.000 arasında olmalıdır."},
      {[](auto& p, double, double) { p.initial_stock = 0.0001; },
       "Stok miktarı 0 ya da 0,001 ile 1.000.000.000 arasında olmalıdır."},
      {[](auto& p, double, double) { p.initial_stock = 1e9; }, nullptr},
      {[](auto& p, double, double) { p.min_stock_level = 1e10; },
       "Kritik stok seviyesi 0 ya da 0,001 ile 1.000.000.000 arasında olmalıdır."},
      {[](auto& p, double, double) { p.sale_price = (std::int64_t{1} << 53) + 1; },
       "Satış fiyatı 0 ile 90.071.992.547.409,92 TL arasında olmalıdır."},
      {[](auto& p, double, double) { p.purchase_price = std::int64_t{1} << 62; },
       "Alış fiyatı 0 ile 90.071.992.547.409,92 TL arasında olmalıdır."},
      {[](auto& p, double, double) { p.sale_price = std::int64_t{1} << 53; }, nullptr},
      {[](auto& p, double, double) { p.name = std::string(201, 'a'); }, "Ürün adı 1 ile 200 karakter arasında olmalıdır."},
      {[](auto& p, double, double) {
         // 200 letters of two bytes each make 400 bytes and pass, while 201 plain letters fail, so
         // the limit counts characters, not UTF-8 bytes.
         p.name.clear();
         for (int i = 0; i < 200; ++i) p.name += "ş";
       },
       nullptr},
      {[](auto& p, double, double) { p.name = std::string("Gom\0lek", 7); },
       "Ürün adı kontrol karakteri (satır sonu, sekme vb.) içeremez."},
      {[](auto& p, double, double) { p.name = "Gömlek\u2028Yeni"; },
       "Ürün adı kontrol karakteri (satır sonu, sekme vb.) içeremez."},
      {[](auto& p, double, double) { p.code = std::string(65, 'K'); }, "Ürün kodu 1 ile 64 karakter arasında olmalıdır."},
      {[](auto& p, double, double) { p.code = "K-1\nK-2"; },
       "Ürün kodu kontrol karakteri (satır sonu, sekme vb.) içeremez."},
      {[](auto& p, double, double) { p.barcodes = {"869", std::string(65, '1')}; },
       "Barkod 1 ile 64 karakter arasında olmalıdır."},
      {[](auto& p, double, double) { p.barcodes = {"86\xC2\x85" "9"}; },
       "Barkod kontrol karakteri (satır sonu, sekme vb.) içeremez."},
      {[](auto& p, double, double) { p.id = std::string(65, 'p'); }, "Ürün kimliği 1 ile 64 karakter arasında olmalıdır."},
  };
  for (const auto& c : cases) {
    CreateProductPayload p = card("K-1");
    c.change(p, nan, inf);
    auto refused = check_create_payload(p);
    if (c.message) {
      ASSERT_TRUE(refused) << c.message;
      EXPECT_EQ(*refused, c.message);
      // The same text must come back from create_product, which shows that it runs the check
      // itself and passes the message on without a prefix.
      auto r = create_product(state(), p);
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.message);
    } else {
      EXPECT_FALSE(refused) << *refused;
    }
  }
  // Passing cases go only through check_create_payload, so a row here could come only from a
  // refused create.
  EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 0);
}

TEST_F(ProductCreateTest, NewProductGetsTrimmedTextsStockRowAndGeneratedBarcode) {
  CreateProductPayload p = card("  K-100 ", "  Keten Gömlek  ");
  p.initial_stock = 7.5;
  // Blank entries are dropped, which leaves no barcode at all and so makes create_product generate
  // one.
  p.barcodes = {"", "  "};
  const std::string id = create_ok(p);
  EXPECT_TRUE(matches(id, "prod-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")) << id;
  EXPECT_EQ(product_text(id, "code"), "K-100");
  EXPECT_EQ(product_text(id, "name"), "Keten Gömlek");
  EXPECT_EQ(product_int(id, "is_active"), 1);
  EXPECT_EQ(product_int(id, "has_variants"), 0);

  EXPECT_EQ(query_text("SELECT warehouse_id FROM warehouse_stocks WHERE product_id = '" + id + "'"), "wh-01");
  EXPECT_EQ(query_text("SELECT quantity FROM warehouse_stocks WHERE product_id = '" + id + "'"), "7.5");
  EXPECT_TRUE(matches(query_text("SELECT id FROM warehouse_stocks WHERE product_id = '" + id + "'"),
                      "ws-[0-9a-f-]{36}"));

  // For a product without variants, barcodes.variant_id holds the product's own id.
  const std::string barcode = query_text("SELECT barcode FROM barcodes WHERE variant_id = '" + id + "'");
  EXPECT_TRUE(matches(barcode, "869[0-9]{10}")) << barcode;
  EXPECT_TRUE(testing::valid_ean13(barcode)) << barcode;
}

TEST_F(ProductCreateTest, GeneratedCodeAndTrimmedId) {
  CreateProductPayload p = card("   ");
  // The id is trimmed before it is stored and returned. The blank code counts as none and is
  // replaced by a generated one.
  p.id = "  urun-7 ";
  EXPECT_EQ(create_ok(p), "urun-7");
  EXPECT_TRUE(matches(product_text("urun-7", "code"), "URN-[0-9A-F]{8}"));
}

TEST_F(ProductCreateTest, SameIdUpdatesInPlaceAndReplacesTheStockRow) {
  CreateProductPayload p = card("K-1");
  p.id = "p1";
  p.initial_stock = 5;
  ASSERT_EQ(create_ok(p), "p1");
  // Deactivated by hand so that the next save has to switch the product on again.
  exec("UPDATE products SET is_active = 0 WHERE id = 'p1'");

  p.purchase_price = 0;  // keeps the stored price
  p.sale_price = 20000;
  // A save without a stock value does not keep the old quantity: the row is replaced, so 5 becomes
  // 0 and there is still one row.
  p.initial_stock.reset();
  ASSERT_EQ(create_ok(p), "p1");
  EXPECT_EQ(product_int("p1", "purchase_price"), 10000);
  EXPECT_EQ(product_int("p1", "sale_price"), 20000);
  EXPECT_EQ(product_int("p1", "is_active"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM warehouse_stocks WHERE product_id = 'p1'"), 1);
  EXPECT_EQ(count("SELECT quantity FROM warehouse_stocks WHERE product_id = 'p1'"), 0);

  p.code = "";  // a blank code on a known id: a newly generated one
  ASSERT_EQ(create_ok(p), "p1");
  EXPECT_TRUE(matches(product_text("p1", "code"), "URN-[0-9A-F]{8}"));
}

TEST_F(ProductCreateTest, CodeHolderDecisions) {
  // Together with mine below these are the three products of the test; the third argument seeds
  // old as inactive. The counts of 3 further down show that the refusal and the updates add no
  // row.
  seed_product("other", "K-9");
  seed_product("old", "K-OLD", 0);

  // Same id, code held by another product: a suffix; the other keeps its code.
  seed_product("mine", "K-MINE");
  CreateProductPayload p = card("K-9");
  p.id = "mine";
  ASSERT_EQ(create_ok(p), "mine");
  EXPECT_TRUE(matches(product_text("mine", "code"), "K-9-[0-9A-F]{4}"));
  EXPECT_EQ(product_text("other", "code"), "K-9");

  // No id, code held by an active product: refused, nothing changes.
  auto refused = create_product(state(), card("K-9", "Yeni"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Doğrulama Hatası: 'K-9' stok koduna sahip aktif bir ürün zaten mevcut!");
  EXPECT_EQ(product_text("other", "name"), "Eski");
  EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 3);

  // No id, code held by a deactivated product: it comes back with the card's
  // fields, its purchase price too even when 0.
  CreateProductPayload revive = card(" K-OLD ", "Geri Gelen");
  // Reviving writes the 0, unlike an update of an active product, where 0 keeps the stored
  // purchase price.
  revive.purchase_price = 0;
  ASSERT_EQ(create_ok(revive), "old");
  EXPECT_EQ(product_int("old", "is_active"), 1);
  EXPECT_EQ(product_int("old", "purchase_price"), 0);
  EXPECT_EQ(product_text("old", "name"), "Geri Gelen");

  // An id that names no product, code held by an active product: that product
  // is updated; an empty id counts as sent.
  exec("UPDATE products SET category_id = 'cat-gida' WHERE id = 'other'");
  CreateProductPayload by_code = card("K-9", "Güncel");
  // An empty string is a set id, not an absent one. With the id unset, the same code was refused
  // above; with it set, the holder of K-9 is updated.
  by_code.id = "";
  by_code.purchase_price = 0;
  // On an update an unknown category leaves the stored cat-gida; on a new product it becomes NULL,
  // as the next test shows.
  by_code.category_id = "yok";
  ASSERT_EQ(create_ok(by_code), "other");
  EXPECT_EQ(product_text("other", "name"), "Güncel");
  EXPECT_EQ(product_int("other", "purchase_price"), 500);
  EXPECT_EQ(product_text("other", "category_id"), "cat-gida");
  EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 3);
}

TEST_F(ProductCreateTest, UnitCategoryBarcodesAndWarehouses) {
  seed_product("other", "K-9");
  exec("INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('111', 'other', 1)");
  CreateProductPayload p = card("K-2");
  // An unknown unit or category does not stop the save: the unit falls back to unit-adet and the
  // category to NULL.
  p.unit_id = "unit-yok";
  p.category_id = "cat-yok";
  // 222 and its padded copy trim to the same code and are stored once. 111 already belongs to
  // other and stays there without an error, so the new product ends up with one barcode.
  p.barcodes = {"222", " 222 ", "111"};
  p.warehouse_id = "  wh-02 ";
  const std::string id = create_ok(p);
  EXPECT_EQ(product_text(id, "unit_id"), "unit-adet");
  EXPECT_EQ(count("SELECT category_id IS NULL FROM products WHERE id = '" + id + "'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM barcodes WHERE variant_id = '" + id + "'"), 1);
  EXPECT_EQ(query_text("SELECT variant_id FROM barcodes WHERE barcode = '111'"), "other");
  EXPECT_EQ(query_text("SELECT warehouse_id FROM warehouse_stocks WHERE product_id = '" + id + "'"), "wh-02");

  // No active default warehouse and a blank id: wh-01.
  exec("UPDATE warehouses SET is_default = 0");
  CreateProductPayload q = card("K-3");
  q.warehouse_id = "   ";
  q.unit_id = "unit-kg";
  q.category_id = "cat-tekstil";
  const std::string id2 = create_ok(q);
  EXPECT_EQ(query_text("SELECT warehouse_id FROM warehouse_stocks WHERE product_id = '" + id2 + "'"), "wh-01");
  EXPECT_EQ(product_text(id2, "unit_id"), "unit-kg");
  EXPECT_EQ(product_text(id2, "category_id"), "cat-tekstil");
}

TEST_F(ProductCreateTest, DatabaseRefusalsLeaveNothing) {
  // Warehouse and brand are strict where unit and category are lenient: an id that names no row
  // fails the whole create.
  struct Case {
    void (*change)(CreateProductPayload&);
    const char* message;
  } cases[] = {
      {[](auto& p) { p.warehouse_id = "wh-yok"; }, "Kayıt Bulunamadı: Depo bulunamadı: wh-yok"},
      {[](auto& p) { p.brand_id = "marka-yok"; }, "Kayıt Bulunamadı: Marka bulunamadı: marka-yok"},
  };
  for (const auto& c : cases) {
    CreateProductPayload p = card("K-5");
    c.change(p);
    auto r = create_product(state(), p);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.message);
  }
  // Counting all three tables shows that no product, barcode or stock row outlives a refusal.
  EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM barcodes"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM warehouse_stocks"), 0);
}

TEST_F(ProductCreateTest, GeneratedBarcodeStepsPastStoredCodes) {
  // The clock's value and the next two numbers are taken.
  const std::uint64_t start = 123456789;
  // Takes start, start + 1 and start + 2, so the search has to step three times and stop at
  // 123456792.
  for (std::uint64_t v = start; v < start + 3; ++v) {
    exec("INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('" +
         hardware::time_barcode_from_value(v).value() + "', 'x', 1)");
  }
  auto free = state().write([&](db::Connection& c) { return free_generated_barcode_from(c, start); });
  ASSERT_TRUE(free) << free.error().display();
  EXPECT_EQ(*free, hardware::time_barcode_from_value(start + 3).value());

  // The numbers wrap at 10^9.
  exec("INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('" +
       hardware::time_barcode_from_value(999'999'999).value() + "', 'x', 1)");
  auto wrapped = state().write([&](db::Connection& c) { return free_generated_barcode_from(c, 999'999'999); });
  ASSERT_TRUE(wrapped);
  // After 999,999,999 comes 0, which gives 869000000000 plus its check digit: 8 + 3 * 6 + 9 = 35,
  // and 5 more reach a multiple of ten.
  EXPECT_EQ(*wrapped, "8690000000005");
}

TEST_F(ProductCreateTest, GeneratedBarcodeGivesUpWithAClearError) {
  auto conn = inspect();
  ASSERT_TRUE(conn.exec("BEGIN"));
  // Fills the numbers 0 to kGeneratedBarcodeTries - 1, the ones a search from 0 can try. The
  // expected message has 1000 written out, so a changed constant must be carried over to it.
  for (int i = 0; i < kGeneratedBarcodeTries; ++i) {
    auto st = conn.prepare("INSERT INTO barcodes (barcode, variant_id, created_at) VALUES (?1, 'x', 1)");
    ASSERT_TRUE(st && st->bind_all(hardware::time_barcode_from_value(static_cast<std::uint64_t>(i)).value()) &&
                st->run());
  }
  // The rows must be committed before the search, because a separate connection would not see
  // those of an open transaction.
  ASSERT_TRUE(conn.exec("COMMIT"));
  auto none = state().write([&](db::Connection& c) { return free_generated_barcode_from(c, 0); });
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().display(), "Doğrulama Hatası: Boş bir mağaza içi barkod bulunamadı (1000 numara denendi)");
}

}  // namespace
}  // namespace pelvaro::catalog
