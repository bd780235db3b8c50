/*
 * Loads sales into a database file over a connection of its own, and supplies one worked day in
 * two matching forms: the sale rows and the report text expected from them. The two are tied only
 * by their figures, so an amount changed in example_day_sales has to be changed in
 * kExampleZReportText too. Amounts are whole hundredths of a lira (10000 is 100,00 TL) and VAT
 * rates are hundredths of a percent (2000 is %20).
 */
#include "fiscal_fixture.hpp"

#include <gtest/gtest.h>

#include "db/connection.hpp"
#include "db/pragmas.hpp"

namespace pelvaro::test {

// A failed ASSERT leaves only this function, not the calling test. No transaction is opened here,
// so sales inserted before a failing one stay in the database.
void insert_sales(const std::string& db_path, const std::vector<FixtureSale>& sales) {
  auto conn = db::Connection::open(db_path);
  ASSERT_TRUE(conn) << conn.error().display();
  (void)db::apply_connection_pragmas(*conn);
  // The template and variant ids are fixed, so OR IGNORE is what lets a second call on the same
  // database pass.
  ASSERT_TRUE(conn->exec(
      "INSERT OR IGNORE INTO product_templates (id, model_code, name, base_price, tax_rate, attributes, created_at) "
      "VALUES ('tmpl-fx', 'FX', 'Fixture', 0, 1000, '[]', 0);"
      "INSERT OR IGNORE INTO product_variants (id, template_id, sku, attribute_values, created_at) "
      "VALUES ('var-fx', 'tmpl-fx', 'FX-1', '{}', 0);"));
  auto sale = conn->prepare(
      "INSERT INTO sales (id, receipt_no, total_gross, total_vat, total_discount, payment_method, status, created_at, "
      "register_code) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  // ?3 fills both unit_price and line_total, which agree because the quantity is fixed at 1.
  auto item = conn->prepare(
      "INSERT INTO sale_items (id, sale_id, variant_id, barcode, item_name, quantity, unit_price, vat_rate, "
      "vat_amount, line_total) VALUES (?1, ?2, 'var-fx', '869', 'Ürün', 1, ?3, ?4, ?5, ?3)");
  ASSERT_TRUE(sale && item);
  for (const auto& s : sales) {
    sale->reset();
    ASSERT_TRUE(sale->bind_all(s.id, s.receipt_no, s.total_gross, s.total_vat, s.total_discount, s.payment_method,
                               s.status, s.created_at, s.register_code));
    auto r = sale->run();
    ASSERT_TRUE(r) << r.error().display();
    int n = 0;
    for (const auto& l : s.lines) {
      item->reset();
      // n restarts for each sale, so the sale id in front keeps item ids apart: s-1-1, s-2-1.
      ASSERT_TRUE(item->bind_all(s.id + "-" + std::to_string(++n), s.id, l.line_total, l.vat_rate, l.vat_amount));
      auto ri = item->run();
      ASSERT_TRUE(ri) << ri.error().display();
    }
  }
}

// VAT is contained in the line total and rounded to the nearest unit: 8500 at 2000 gives 8500 *
// 2000 / 12000 = 1416.67, stored as 1417.
std::vector<FixtureSale> example_day_sales(std::int64_t t0) {
  return {
      {.id = "s-1", .receipt_no = "K012026000000001", .total_gross = 10000, .total_vat = 909,
       .payment_method = "CASH", .created_at = t0, .lines = {{1000, 909, 10000}}},
      {.id = "s-2", .receipt_no = "K012026000000002", .total_gross = 5000, .total_vat = 833,
       .payment_method = "CASH", .created_at = t0 + 600, .lines = {{2000, 833, 5000}}},
      {.id = "s-3", .receipt_no = "K012026000000003", .total_gross = 10000, .total_vat = 1417,
       .total_discount = 1500, .payment_method = "CARD", .created_at = t0 + 1200, .lines = {{2000, 1417, 8500}}},
  };
}

// The %20 row joins the second and third receipts: gross 5000 + 8500 = 13500, VAT 833 + 1417 =
// 2250, base 11250.
const std::string kExampleZReportText =
    "================================================\n"
    "          PELVARO PERAKENDE SATIŞ POS          \n"
    "             GÜN SONU MALİ Z-RAPORU             \n"
    "================================================\n"
    "Kasa Kodu       : K01\n"
    "Mali Z No       : Z-0001\n"
    "Mali Tarih      : 2026-12-14\n"
    "İlk Fiş No      : K012026000000001\n"
    "Son Fiş No      : K012026000000003\n"
    "Toplam Fiş Adedi: 3\n"
    "------------------------------------------------\n"
    "TAHSİLAT VE ÖDEME TÜRÜ DAĞILIMI\n"
    "  Nakit (CASH)      :         150,00 TL\n"
    "  Kredi Kartı (CARD):          85,00 TL\n"
    "  Havale/FAST       :           0,00 TL\n"
    "  Veresiye (CARİ)   :           0,00 TL\n"
    "------------------------------------------------\n"
    "CİRO VE KDV ÖZETİ\n"
    "  Toplam Brüt Satış :         250,00 TL\n"
    "  Toplam İskonto    : -        15,00 TL\n"
    "  NET CİRO TOPLAMI  :         235,00 TL\n"
    "  Toplam Hesaplanan KDV:       31,59 TL\n"
    "------------------------------------------------\n"
    "KDV ORANLARI VE MATRAH DAĞILIMI (VUK 509)\n"
    "Oran      Matrah (TL)          KDV (TL)       Brüt (TL)\n"
    "%10            90,91           9,09        100,00\n"
    "%20           112,50          22,50        135,00\n"
    "------------------------------------------------\n"
    "MALİ STATÜ: CLOSED ✓\n"
    "================================================\n";

}  // namespace pelvaro::test
