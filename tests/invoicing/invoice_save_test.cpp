/*
 * Pins what saving an invoice writes and what it refuses. The first test calls the line arithmetic
 * directly; the others send a payload through the save command and read the tables back by SQL. A
 * successful save has to keep the invoice, its lines, the stock, the account balance with its
 * movement and the balanced journal entry in step. The refusal tests compare the exact message and
 * then check that rows or balances have not moved.
 */
#include "invoicing/invoice_save.hpp"

#include <cmath>
#include <limits>

#include "invoice_test_support.hpp"

namespace pelvaro {
namespace {

using nlohmann::json;
using test::InvoiceFixture;

TEST(InvoiceLineAmounts, WorkedLines) {
  // Prices and amounts are in kuruş with VAT included, rates in hundredths of a percent. For 999 ×
  // 3 = 2997, a discount of 12.5 % is 374.625, rounded to 375, which leaves 2622; 2622 / 1.10 =
  // 2383.6 gives a taxable 2384 and VAT of 238. VAT is the remainder, not rounded by itself: 501
  // at 20 % has a taxable 417.5, rounded up to 418, so VAT is 83 and the two still add up to the
  // net.
  struct Case {
    std::int64_t price;
    double qty;
    std::int64_t disc, tax, gross, discount, net, taxable, vat;
  };
  const Case cases[] = {
      {11800, 1, 0, 1800, 11800, 0, 11800, 10000, 1800}, {999, 3, 1250, 1000, 2997, 375, 2622, 2384, 238},
      {1001, 0.5, 0, 2000, 501, 0, 501, 418, 83},        {5000, 1, 10000, 2000, 5000, 5000, 0, 0, 0},
      {100, 1, 0, 0, 100, 0, 100, 100, 0},
      // Past 2^53 kuruş a double holds only even numbers: the line is worked
      // in integers, to the kuruş.
      {(std::int64_t{1} << 53) + 1, 1, 0, 0, (std::int64_t{1} << 53) + 1, 0, (std::int64_t{1} << 53) + 1,
       (std::int64_t{1} << 53) + 1, 0},
      {(std::int64_t{1} << 53) + 1, 2.5, 0, 0, 22517998136852483, 0, 22517998136852483, 22517998136852483, 0},
      {3, 0.5, 0, 0, 2, 0, 2, 2, 0},
      {333, 1.001, 0, 0, 333, 0, 333, 333, 0},
  };
  for (const auto& c : cases) {
    auto a = invoicing::compute_line_amounts(c.price, c.qty, c.disc, c.tax);
    ASSERT_TRUE(a) << c.price;
    EXPECT_EQ(a->gross, c.gross);
    EXPECT_EQ(a->discount, c.discount);
    EXPECT_EQ(a->net, c.net);
    EXPECT_EQ(a->taxable, c.taxable);
    EXPECT_EQ(a->tax, c.vat) << c.price;
  }
  // Both 2^61 and 2^62 fit in a signed 64-bit integer, so the refusal comes from a bound below the
  // type's own range. The gross total overflow case further down depends on 2^61 being accepted
  // for a line.
  EXPECT_TRUE(invoicing::compute_line_amounts(std::int64_t{1} << 61, 1, 0, 0));
  EXPECT_FALSE(invoicing::compute_line_amounts(std::int64_t{1} << 62, 1, 0, 0));
  EXPECT_FALSE(invoicing::compute_line_amounts(std::numeric_limits<std::int64_t>::max(), 1e300, 0, 0));
}

TEST_F(InvoiceFixture, SaleWritesInvoiceLinesStockBalanceAndJournal) {
  exec("INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('8690001', 'p1', 1)");
  json l1 = line("p1", 11800, 2);
  l1["title_snapshot"] = "Sayfadaki Ad";
  l1["variant_id"] = "v-9";
  // A barcode stored for the product wins over the one in the payload, so 8690001 is expected on
  // this line. The second product has no stored barcode and keeps the payload's BC-2.
  l1["barcode_snapshot"] = "IGNORED";
  json l2 = line("p2", 999, 3, 1250, 1000);
  l2["barcode_snapshot"] = "BC-2";
  const auto id = save(invoice(" sale ", "F-1", "acc-c", json::array({l1, l2})));
  ASSERT_EQ(id.rfind("INV-", 0), 0u);

  EXPECT_EQ(query_text("SELECT invoice_type || '|' || warehouse_id || '|' || status || '|' || gib_status || '|' || "
                       "gross_total || '|' || discount_total || '|' || taxable_total || '|' || tax_total || '|' || "
                       "net_total || '|' || (gib_uuid IS NULL) FROM invoices WHERE id = '" + id + "'"),
            "SALE|wh-02|APPROVED|NOT_SENT|26597|375|22384|3838|26222|1");
  EXPECT_EQ(query_text("SELECT group_concat(name_snapshot || '/' || code_snapshot || '/' || COALESCE(barcode_snapshot, "
                       "'-') || '/' || COALESCE(variant_id, '-'), ';') FROM (SELECT * FROM invoice_items ORDER BY id)"),
            "Sayfadaki Ad/KOD-1/8690001/v-9;Pantolon/KOD-2/BC-2/-");
  // The variant never selects a stock row: the product-level row moves.
  EXPECT_EQ(query_text("SELECT group_concat(product_id || '=' || quantity, ';') FROM (SELECT * FROM warehouse_stocks "
                       "WHERE warehouse_id = 'wh-02' AND variant_id IS NULL ORDER BY product_id)"),
            "p1=-2.0;p2=-3.0");
  // A sale raises what the customer owes by the net total, and the movement's balance_after has to
  // show the same figure as the account.
  EXPECT_EQ(query_int("SELECT current_balance FROM accounts WHERE id = 'acc-c'"), 26222);
  EXPECT_EQ(query_text("SELECT doc_type || '|' || debit || '|' || credit || '|' || balance_after || '|' || description "
                       "|| '|' || date FROM account_transactions WHERE reference_id = '" + id + "'"),
            "FATURA|26222|0|26222|F-1 No'lu Satış Faturası|1735732800");

  // The year in the entry number follows the invoice's issue date, 2025 here, and the sequence
  // starts at 1. The receivable of 26222 is debited against 22384 of revenue and 3838 of VAT, so
  // both sides are equal.
  EXPECT_EQ(query_text("SELECT id || '|' || entry_no || '|' || doc_type || '|' || description || '|' || total_debit || "
                       "'|' || total_credit || '|' || is_balanced FROM journal_entries"),
            "jrn-" + id + "|YEV-2025-00001|FATURA|F-1 No'lu Satış Faturası - Müşteri A|26222|26222|1");
  EXPECT_EQ(query_text("SELECT group_concat(account_code || ':' || account_name || ':' || debit || ':' || credit || ':' "
                       "|| description, ';') FROM (SELECT * FROM journal_entry_lines ORDER BY id)"),
            "120.01:Alıcılar - Müşteri A:26222:0:Fatura Borcu: F-1;600.01:Yurtiçi Satışlar Gelir Hesabı:0:22384:Satış "
            "Hasılatı: F-1;391.01:Hesaplanan KDV Hesabı:0:3838:Fatura KDV'si: F-1");
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM journal_entry_lines WHERE id LIKE 'jrnl-%-2-%'"), 1);
}

TEST_F(InvoiceFixture, PurchaseAddsStockAndCreditsTheAccount) {
  // With a product-level stock row already present, the purchase must add to it: 1.0 + 2.5 = 3.5
  // under the same id.
  exec("INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
       "VALUES ('ws-old', 'wh-02', 'p1', NULL, 1.0, 1)");
  const auto id = save(invoice("PURCHASE", "A-1", "acc-s", json::array({line("p1", 2000, 2.5, 0, 0)})));
  EXPECT_EQ(query_text("SELECT quantity FROM warehouse_stocks WHERE id = 'ws-old'"), "3.5");
  // The sign is reversed for a purchase: 2000 × 2.5 = 5000 is credited, and a negative balance
  // means the shop owes the supplier.
  EXPECT_EQ(query_int("SELECT current_balance FROM accounts WHERE id = 'acc-s'"), -5000);
  EXPECT_EQ(query_text("SELECT debit || '|' || credit || '|' || balance_after || '|' || description FROM "
                       "account_transactions"),
            "0|5000|-5000|A-1 No'lu Alış Faturası");
  EXPECT_EQ(query_text("SELECT description FROM journal_entries"),
            "A-1 No'lu Alış Faturası (Mal Girişi) - Tedarikçi B");
  // With a VAT rate of 0 the journal has just two lines; no VAT line of zero is written.
  EXPECT_EQ(query_text("SELECT group_concat(account_code || ':' || debit || ':' || credit, ';') FROM (SELECT * FROM "
                       "journal_entry_lines ORDER BY id)"),
            "153.01:5000:0;320.01:0:5000");
  (void)id;
}

TEST_F(InvoiceFixture, RefusalsLeaveNothingBehind) {
  const json good = line("p1", 1000);
  // Copies the valid line and changes one field, so a refusal can be traced to that field alone.
  auto with = [&](const char* key, json value) {
    json l = good;
    l[key] = std::move(value);
    return l;
  };
  auto line_of = [&](std::int64_t unit_price, double quantity) {
    json l = with("unit_price", unit_price);
    l["quantity"] = quantity;
    return l;
  };
  struct Case {
    json payload;
    std::string error;
  };
  // Positions in the messages count from 1. The highest unit price is 2^53 kuruş, so 2^62 fails
  // the price check, while 2^53 passes it and fails later, once multiplied by 1e9. In the last
  // case each line is 2^53 × 256 = 2^61, which a line may hold, but four of them make 2^63, one
  // more than a signed 64-bit total can carry.
  const std::vector<Case> cases = {
      {invoice("SALE", "X", "acc-c", json::array()), "Doğrulama Hatası: Fatura kalemleri boş olamaz"},
      {invoice("SATIS", "X", "acc-c", json::array({good})), "Doğrulama Hatası: Geçersiz fatura tipi: SATIS"},
      {invoice("SALE", "X", "acc-none", json::array({good})),
       "Doğrulama Hatası: Seçilen cari hesap sistemde bulunamadı (ID: acc-none). Lütfen geçerli bir cari seçiniz."},
      {invoice("SALE", "X", "acc-c", json::array({good, good, with("quantity", 0)})),
       "Doğrulama Hatası: 3. satır: Miktar pozitif olmalıdır."},
      {invoice("SALE", "X", "acc-c", json::array({with("quantity", -1)})),
       "Doğrulama Hatası: 1. satır: Miktar pozitif olmalıdır."},
      {invoice("SALE", "X", "acc-c", json::array({with("unit_price", -1)})),
       "Doğrulama Hatası: 1. satır: Birim fiyat negatif olamaz."},
      {invoice("SALE", "X", "acc-c", json::array({with("discount_rate", 10001)})),
       "Doğrulama Hatası: 1. satır: İskonto oranı %0 ile %100 arasında olmalıdır."},
      {invoice("SALE", "X", "acc-c", json::array({with("discount_rate", -1)})),
       "Doğrulama Hatası: 1. satır: İskonto oranı %0 ile %100 arasında olmalıdır."},
      {invoice("SALE", "X", "acc-c", json::array({with("tax_rate", 100001)})),
       "Doğrulama Hatası: 1. satır: KDV oranı geçersiz."},
      {invoice("SALE", "X", "acc-c", json::array({with("product_id", "nope")})),
       "Doğrulama Hatası: Fatura kalemindeki ürün veritabanında bulunamadı (ID: nope)."},
      {invoice("SALE", "X", "acc-c", json::array({with("unit_price", std::int64_t{1} << 62)})),
       "Doğrulama Hatası: 1. satırın birim fiyatı 0 ile 90.071.992.547.409,92 TL arasında olmalıdır."},
      {invoice("SALE", "X", "acc-c", json::array({line_of(std::int64_t{1} << 53, 1e9)})),
       "Doğrulama Hatası: 1. satır: Tutar hesaplama sınırını aştı."},
      {invoice("SALE", "X", "acc-c", json::array({line_of(1, 1e9 + 1)})),
       "Doğrulama Hatası: 1. satırın miktarı 0,001 ile 1.000.000.000 arasında olmalıdır."},
      {invoice("SALE", "X", "acc-c",
               json::array({line_of(std::int64_t{1} << 53, 256), line_of(std::int64_t{1} << 53, 256),
                            line_of(std::int64_t{1} << 53, 256), line_of(std::int64_t{1} << 53, 256)})),
       "Doğrulama Hatası: Brüt toplam taşması"},
  };
  for (const auto& c : cases) EXPECT_EQ(fails("erp_save_invoice", args(c.payload)), c.error) << c.payload.dump();
  // Stock and movements are counted too, so a save that failed after some of its writes would show
  // up here.
  for (const char* table : {"invoices", "invoice_items", "warehouse_stocks", "account_transactions", "journal_entries"})
    EXPECT_EQ(query_int(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
}

// A supplier's number is unique among that supplier's purchase invoices, the
// shop's own numbers among the shop's; a refusal leaves the file as it was.
TEST_F(InvoiceFixture, NumbersAreUniquePerIssuer) {
  add_account("acc-s2", "Tedarikçi C", 0, 0);
  const json items = json::array({line("p1", 1000)});
  save(invoice("PURCHASE", "A-1", "acc-s", items));
  save(invoice("PURCHASE", "A-1", "acc-s2", items));
  save(invoice("SALE", "A-1", "acc-c", items));
  // Here the supplier's account is used as a buyer. The sale takes S-1 for the shop's own series,
  // which is why another customer cannot get that number below.
  save(invoice("SALE", "S-1", "acc-s", items));

  const std::string before = dump();
  struct Case {
    json payload;
    std::string error;
  };
  // Sales numbers are compared across accounts, purchase numbers within one supplier. The last
  // case has both a blank number and no lines, and the message shows that the number is checked
  // first.
  const std::vector<Case> cases = {
      {invoice("PURCHASE", "A-1", "acc-s", items),
       "Doğrulama Hatası: Bu fatura numarası bu tedarikçinin başka bir alış faturasında kayıtlı: A-1"},
      {invoice("SALE", "A-1", "acc-s2", items),
       "Doğrulama Hatası: Bu fatura numarası başka bir satış faturasında kayıtlı: A-1"},
      {invoice("SALE", "S-1", "acc-c", items),
       "Doğrulama Hatası: Bu fatura numarası başka bir satış faturasında kayıtlı: S-1"},
      {invoice("PURCHASE", "", "acc-s", items), "Doğrulama Hatası: Fatura numarası boş olamaz."},
      {invoice("SALE", "   ", "acc-c", items), "Doğrulama Hatası: Fatura numarası boş olamaz."},
      {invoice("PURCHASE", " \t ", "acc-s", json::array()), "Doğrulama Hatası: Fatura numarası boş olamaz."},
  };
  for (const auto& c : cases) EXPECT_EQ(fails("erp_save_invoice", args(c.payload)), c.error) << c.payload.dump();
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(query_text("SELECT group_concat(invoice_type || ':' || invoice_no || ':' || account_id, ' ') FROM "
                       "(SELECT * FROM invoices ORDER BY rowid)"),
            "PURCHASE:A-1:acc-s PURCHASE:A-1:acc-s2 SALE:A-1:acc-c SALE:S-1:acc-s");
}

TEST_F(InvoiceFixture, CreditLimit) {
  // Both accounts start at 90000 of a limit of 100000. A sale of 20000 would bring acc-l to 110000
  // and is refused; after a purchase lowers it to 70000, a sale of 30000 lands on the limit itself
  // and passes.
  add_account("acc-l", "Limitli", 100000, 90000);
  add_account("acc-retail-generic", "Perakende", 100000, 90000);
  EXPECT_EQ(fails("erp_save_invoice", args(invoice("SALE", "L-1", "acc-l", json::array({line("p1", 20000)})))),
            "Doğrulama Hatası: Cari kredi/risk limiti aşıldı (Limit: 1.000,00 TL, Oluşacak Bakiye: 1.100,00 TL).");
  save(invoice("PURCHASE", "L-2", "acc-l", json::array({line("p1", 20000)})));  // purchases are never limited
  save(invoice("SALE", "L-3", "acc-l", json::array({line("p1", 30000)})));      // back to exactly the limit
  EXPECT_EQ(query_int("SELECT current_balance FROM accounts WHERE id = 'acc-l'"), 100000);
  // The generic retail account goes to 110000 over the same limit and is still saved, so this
  // account id is exempt from the check.
  save(invoice("SALE", "L-4", "acc-retail-generic", json::array({line("p1", 20000)})));
  // The balance is 807 below the 64-bit maximum, so adding 20000 cannot be represented. This
  // account has a limit of 0, which does not restrict it, so the overflow check is what stops the
  // sale.
  exec("UPDATE accounts SET current_balance = 9223372036854775000 WHERE id = 'acc-c'");
  EXPECT_EQ(fails("erp_save_invoice", args(invoice("SALE", "L-5", "acc-c", json::array({line("p1", 20000)})))),
            "Doğrulama Hatası: Cari bakiye taşması");
}

TEST_F(InvoiceFixture, WarehouseFallbackDuplicateNumberAndJournalClash) {
  // The same product appears twice: the invoice keeps two lines, while the stock row moves by
  // their sum, −2.
  json p = invoice("SALE", "D-1", "acc-c", json::array({line("p1", 100), line("p1", 100)}));
  p["warehouse_id"] = "wh-missing";
  EXPECT_EQ(fails("erp_save_invoice", args(p)), "Kayıt Bulunamadı: Depo bulunamadı: wh-missing");
  p["warehouse_id"] = " ";  // none named: the default warehouse
  save(p);
  EXPECT_EQ(query_text("SELECT warehouse_id FROM invoices"), "wh-01");
  EXPECT_EQ(query_text("SELECT quantity FROM warehouse_stocks WHERE warehouse_id = 'wh-01' AND product_id = 'p1'"),
            "-2.0");
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM invoice_items"), 2);

  const auto dup = fails("erp_save_invoice", args(p));
  EXPECT_EQ(dup, "Doğrulama Hatası: Bu fatura numarası başka bir satış faturasında kayıtlı: D-1");

  // The year's counter names a number that exists (planted by hand): the
  // save fails whole.
  exec("INSERT INTO journal_entries (id, entry_no, date, doc_type, description, total_debit, total_credit, "
       "is_balanced, created_at) VALUES ('x', 'YEV-2025-00002', 0, 'SATIS', 'd', 0, 0, 1, 0)");
  // The first save took YEV-2025-00001, so this one reaches for the planted 00002 and fails at the
  // journal. The invoice count of 1, the balance of 200 and the single movement show that the
  // writes before it were rolled back.
  json q = invoice("SALE", "D-2", "acc-c", json::array({line("p1", 100)}));
  const auto clash = fails("erp_save_invoice", args(q));
  EXPECT_EQ(clash.rfind("SQLite Veritabanı Hatası: ", 0), 0u) << clash;
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM invoices"), 1);
  EXPECT_EQ(query_int("SELECT current_balance FROM accounts WHERE id = 'acc-c'"), 200);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM account_transactions"), 1);
}

// Per rate the invoice's VAT is that of the rate's VAT-included total, not
// the sum of each line's rounded VAT (which drifts by a kuruş a line): each
// line stays within a kuruş of its own, the lines add up to the rate's, and
// the journal carries the same VAT.
TEST_F(InvoiceFixture, PerRateVatIsTheRatesTotalsSplit) {
  json items = json::array();
  // 970 lines at 20 % and 30 at 10 % and 1 %: the 1 000 lines an invoice may hold.
  for (int i = 0; i < 970; ++i) items.push_back(line("p1", 1017 + (i % 37) * 3, 1, i % 9 == 0 ? 500 : 0, 2000));
  for (int i = 0; i < 30; ++i) items.push_back(line("p2", 995 + i, 1, 0, i % 2 == 0 ? 1000 : 100));
  const auto id = save(invoice("SALE", "V-1", "acc-c", items));
  std::int64_t vat = 0;
  std::int64_t rates = 0;
  // Rates are in hundredths of a percent: 100 is 1 %, 1000 is 10 %, 2000 is 20 %. A rate missing
  // from the saved lines would leave nothing to sum.
  for (std::int64_t rate : {100, 1000, 2000}) {
    const std::string of_rate =
        " FROM invoice_items WHERE invoice_id = '" + id + "' AND tax_rate = " + std::to_string(rate);
    const std::int64_t net = query_int("SELECT sum(total_amount)" + of_rate);
    const std::int64_t taxable = query_int("SELECT sum(taxable_amount)" + of_rate);
    const std::int64_t tax = query_int("SELECT sum(tax_amount)" + of_rate);
    // The split of the rate's total rounded once: its VAT within a kuruş of base × rate.
    EXPECT_EQ(taxable + tax, net);
    EXPECT_LT(std::fabs(static_cast<double>(tax) - static_cast<double>(taxable) * static_cast<double>(rate) / 10000.0),
              1.0)
        << rate;
    vat += tax;
    ++rates;
  }
  EXPECT_EQ(rates, 3);
  EXPECT_EQ(query_int("SELECT tax_total FROM invoices WHERE id = '" + id + "'"), vat);
  EXPECT_EQ(query_int("SELECT taxable_total + tax_total - net_total FROM invoices WHERE id = '" + id + "'"), 0);
  // Each line within a kuruş of its exact VAT.
  EXPECT_EQ(query_int("SELECT count(*) FROM invoice_items WHERE invoice_id = '" + id +
                      "' AND abs(tax_amount * (10000 + tax_rate) - total_amount * tax_rate) >= 10000 + tax_rate"),
            0);
  EXPECT_EQ(query_int("SELECT count(*) FROM journal_entry_lines l JOIN journal_entries e ON e.id = l.entry_id "
                      "WHERE e.reference_id = '" + id + "' AND l.account_code = '391.01' AND l.credit = " +
                      std::to_string(vat)),
            1);
}

}  // namespace
}  // namespace pelvaro

namespace pelvaro {
namespace {

// A sales invoice of the back office never takes a till's number: one a
// sale holds, or one of a register's receipt series (the default register
// and every register with a receipt counter). A supplier's invoice keeps
// its own number, and the back office's own series stays free.
TEST_F(InvoiceFixture, ASalesInvoiceNeverTakesATillsNumber) {
  // K02 gets a receipt counter and K03 a Z counter only. K01 has no row here and is still
  // protected, as the default register.
  exec("INSERT INTO sales (id, receipt_no, total_gross, total_vat, total_discount, payment_method, status, created_at) "
       "VALUES ('S-1', 'R-77', 100, 0, 0, 'CASH', 'COMPLETED', 1700000000);"
       "INSERT INTO fiscal_counters (counter_key, register_code, fiscal_year, last_sequence, updated_at) VALUES "
       "('K02-2026', 'K02', 2026, 4, 0), ('K03-Z', 'K03', 2026, 1, 0)");
  const json items = json::array({line("p1", 1000, 1, 0, 0)});
  struct Case {
    const char* number;
    const char* error;  // empty: saved
  };
  // A series number is the register code, a four-digit year and nine digits. K02 is refused for
  // 2025 although its counter is for 2026, so the year does not matter. The number with eight
  // digits at the end and the one with dashes do not fit the form and are free.
  const Case cases[] = {
      {"R-77", "Doğrulama Hatası: Bu fatura numarası kasada bir satış fişinde kayıtlı: R-77"},
      {"K012026000000001", "Doğrulama Hatası: Bu numara K01 kasasının fiş serisinden: arka ofis faturasına verilemez: "
                           "K012026000000001"},
      {"K022025000000123", "Doğrulama Hatası: Bu numara K02 kasasının fiş serisinden: arka ofis faturasına verilemez: "
                           "K022025000000123"},
      // A register with only a Z counter has no receipt series; the shop's own series are its own.
      {"K032026000000001", ""},
      {"ABC2026000000001", ""},
      {"K01202600000001", ""},
      {"K01-2026-000000001", ""},
  };
  for (const auto& c : cases) {
    // An empty error string marks a number that must be saved.
    if (*c.error) {
      EXPECT_EQ(fails("erp_save_invoice", args(invoice("SALE", c.number, "acc-c", items))), c.error) << c.number;
    } else {
      EXPECT_FALSE(save(invoice("SALE", c.number, "acc-c", items)).empty()) << c.number;
    }
  }
  // Four of the cases expect a save, so the three refused numbers left no sales invoice behind.
  EXPECT_EQ(query_int("SELECT count(*) FROM invoices WHERE invoice_type = 'SALE'"), 4);
  // The supplier's own number may be anything.
  EXPECT_FALSE(save(invoice("PURCHASE", "K012026000000001", "acc-s", items)).empty());
  EXPECT_FALSE(save(invoice("PURCHASE", "R-77", "acc-s", items)).empty());
}

}  // namespace
}  // namespace pelvaro
