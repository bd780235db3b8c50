#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "platform/civil_time.hpp"
#include "platform/clock.hpp"
#include "platform/random_id.hpp"
#include "support/catalog_seed.hpp"
#include "support/inspect_db.hpp"
#include "support/run_process.hpp"
#include "sale_support.hpp"

namespace pelvaro {
namespace {

using test::SaleFixture;
using SaleTransactionTest = SaleFixture;

const std::regex kUuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

bool has_uuid_after(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0 && std::regex_match(text.substr(prefix.size()), kUuid);
}

TEST_F(SaleTransactionTest, TwoLineCashSaleWritesEveryRowAndAnswersItsOutboxEvent) {
  const SaleRecord sale = two_line_sale("R-1");
  const std::int64_t before = platform::unix_now();
  const std::string answer = ok("record_sale", args(sale));
  const std::int64_t after = platform::unix_now();

  auto event = json::read_straight<OutboxEvent>(answer);
  ASSERT_TRUE(event) << event.error();
  EXPECT_TRUE(has_uuid_after(event->event_id, "evt_")) << event->event_id;
  EXPECT_EQ(event->idempotency_key, "SALE:R-1");
  EXPECT_EQ(event->aggregate_type, "SALE");
  EXPECT_EQ(event->aggregate_id, "S-R-1");
  EXPECT_EQ(event->payload, sale_payload_text(sale));
  EXPECT_EQ(event->status, "PENDING");
  EXPECT_EQ(event->retry_count, 0u);
  EXPECT_EQ(event->last_error, std::nullopt);
  EXPECT_EQ(event->synced_at, std::nullopt);
  EXPECT_GE(event->created_at, before);
  EXPECT_LE(event->created_at, after);
  EXPECT_EQ(query_text("SELECT event_id || '|' || idempotency_key || '|' || aggregate_id || '|' || payload || '|' || "
                       "status || '|' || retry_count || '|' || created_at || '|' || "
                       "coalesce(last_error, 'NULL') || coalesce(synced_at, 'NULL') FROM outbox_events"),
            event->event_id + "|SALE:R-1|S-R-1|" + event->payload + "|PENDING|0|" +
                std::to_string(event->created_at) + "|NULLNULL");

  EXPECT_EQ(query_text("SELECT id || '|' || receipt_no || '|' || total_gross || '|' || total_vat || '|' || "
                       "total_discount || '|' || payment_method || '|' || coalesce(account_id, 'NULL') || '|' || "
                       "status || '|' || created_at || '|' || register_code || '|' || coalesce(z_report_id, 'NULL') "
                       "FROM sales"),
            "S-R-1|R-1|590|98|0|CASH|NULL|COMPLETED|1700000000|K01|NULL");
  EXPECT_EQ(query_text("SELECT group_concat(id || ':' || variant_id || ':' || barcode || ':' || item_name || ':' || "
                       "quantity || ':' || unit_price || ':' || vat_rate || ':' || vat_amount || ':' || line_total, ' ') "
                       "FROM (SELECT * FROM sale_items WHERE sale_id = 'S-R-1' ORDER BY id)"),
            "R-1-1:v1:869v1:Ürün v1:1:354:2000:59:354 R-1-2:v2:869v2:Ürün v2:2:118:2000:39:236");
  EXPECT_EQ(query_text("SELECT group_concat(id || '=' || stock_quantity, ' ') FROM product_variants"), "v1=9 v2=8");
  EXPECT_EQ(query_text("SELECT group_concat(id || '=' || quantity, ' ') FROM (SELECT * FROM warehouse_stocks ORDER BY id)"),
            "ws1=9.0 ws2=8.0 ws3=10.0");
  EXPECT_EQ(query_text("SELECT group_concat(variant_id || ':' || delta || ':' || reason || ':' || reference_id || ':' || "
                       "(created_at = " + std::to_string(event->created_at) + "), ' ') "
                       "FROM (SELECT * FROM stock_movements ORDER BY variant_id)"),
            "v1:-1:SALE:R-1:1 v2:-2:SALE:R-1:1");
  EXPECT_TRUE(has_uuid_after(query_text("SELECT min(id) FROM stock_movements"), "mov_"));
  EXPECT_EQ(query_text("SELECT group_concat(id || '=' || balance, ' ') FROM cash_bank_accounts"), "cb-01=590 cb-02=0 cb-03=0");
  EXPECT_EQ(query_text("SELECT account_id || '|' || trans_type || '|' || amount || '|' || balance_after || '|' || "
                       "reference_id || '|' || description FROM cash_bank_transactions"),
            "cb-01|INCOME|590|590|R-1|POS Hızlı Satış (Nakit)");
  EXPECT_TRUE(std::regex_match(query_text("SELECT id FROM cash_bank_transactions"), std::regex(R"(cbt-\d+-[0-9a-f]{8})")));

  // The automatic retail invoice, its lines and e-Archive row.
  EXPECT_EQ(query_text("SELECT id || '|' || invoice_type || '|' || invoice_no || '|' || account_id || '|' || "
                       "warehouse_id || '|' || issue_date || '|' || due_date || '|' || gross_total || '|' || "
                       "discount_total || '|' || taxable_total || '|' || tax_total || '|' || net_total || '|' || "
                       "status || '|' || gib_status || '|' || notes || '|' || created_at FROM invoices"),
            "INV-S-R-1|SALE|R-1|acc-retail-generic|wh-01|1700000000|1700000000|590|0|492|98|590|APPROVED|APPROVED|"
            "POS Kasa Satışı - Ödeme: CASH|1700000000");
  EXPECT_EQ(query_text("SELECT group_concat(id || ':' || product_id || ':' || variant_id || ':' || quantity || ':' || "
                       "unit_price || ':' || discount_rate || ':' || tax_rate || ':' || taxable_amount || ':' || "
                       "tax_amount || ':' || total_amount || ':' || name_snapshot || ':' || code_snapshot || ':' || "
                       "barcode_snapshot, ' ') FROM (SELECT * FROM invoice_items ORDER BY id)"),
            "INVL-S-R-1-0:t1:v1:1.0:354:0:2000:295:59:354:Ürün v1:M1-S:869v1 "
            "INVL-S-R-1-1:t1:v2:2.0:118:0:2000:197:39:236:Ürün v2:M1-M:869v2");
  const std::string uuid = query_text("SELECT gib_uuid FROM invoices");
  EXPECT_TRUE(std::regex_match(uuid, kUuid)) << uuid;
  EXPECT_EQ(query_text("SELECT id || '|' || sale_id || '|' || invoice_uuid || '|' || invoice_no || '|' || "
                       "customer_title || '|' || customer_tax_id || '|' || total_payable || '|' || total_vat || '|' || "
                       "status || '|' || ubl_xml || '|' || coalesce(signed_hash, 'NULL') || '|' || qr_code_url || '|' || "
                       "created_at || '|' || updated_at FROM earchive_invoices"),
            "einv-" + uuid + "|S-R-1|" + uuid + "|R-1|Nihai Tüketici|11111111111|590|98|APPROVED|" +
                // No document until the invoice is issued, and no stand-in for one.
                "|NULL|" +
                // No seller identity is saved yet: the link names no VKN, never a sample one.
                "https://earsivportal.efatura.gov.tr/fatura-dogrulama?vkn=&no=R-1&ettn=" + uuid +
                "|1700000000|1700000000");
  EXPECT_EQ(query_text("SELECT id || '|' || code || '|' || name || '|' || coalesce(tax_office, 'NULL') || '|' || tax_number "
                       "FROM accounts WHERE id = 'acc-retail-generic'"),
            "acc-retail-generic|CAR-PERAKENDE|Nihai Tüketici|NULL|11111111111");

  // The balanced SATIS entry.
  const std::string entry_no = query_text("SELECT entry_no FROM journal_entries");
  EXPECT_EQ(entry_no, "YEV-2023-00001");  // the year of the sale, in its own sequence
  EXPECT_EQ(query_text("SELECT id || '|' || date || '|' || doc_type || '|' || reference_id || '|' || description || '|' || "
                       "total_debit || '|' || total_credit || '|' || is_balanced || '|' || (created_at = " +
                       std::to_string(event->created_at) + ") FROM journal_entries"),
            "jrn-S-R-1|1700000000|SATIS|INV-S-R-1|R-1 No'lu Perakende Satış Faturası (CASH)|590|590|1|1");
  EXPECT_EQ(query_text("SELECT group_concat(account_code || ':' || account_name || ':' || debit || ':' || credit || ':' || "
                       "description, ' / ') FROM (SELECT * FROM journal_entry_lines ORDER BY rowid)"),
            "100.01:Merkez TL Nakit Kasa Hesabı:590:0:Satış Tahsilatı: R-1 / "
            "600.01:Yurtiçi Satışlar Gelir Hesabı:0:492:Satış Hasılatı: R-1 / "
            "391.01:Hesaplanan KDV Hesabı:0:98:Satış KDV'si: R-1");
  EXPECT_EQ(query_int("SELECT count(*) FROM journal_entry_lines WHERE id GLOB 'jrnl-[0-9]*-[012]-[0-9a-f]*'"), 3);
}

// Two tills of one shop: each sale is of the register its receipt number
// names, so each till's Z report counts its own sales and no other's.
TEST_F(SaleTransactionTest, EachSaleIsOfTheRegisterItsReceiptNumberNames) {
  ASSERT_TRUE(record(two_line_sale("K022023000000001")));
  ASSERT_TRUE(record(two_line_sale("K012023000000001")));
  ASSERT_TRUE(record(two_line_sale("R-ELLE-1")));  // no register's form: the default register's
  EXPECT_EQ(query_text("SELECT group_concat(receipt_no || '=' || register_code, ' ') FROM "
                       "(SELECT * FROM sales ORDER BY receipt_no)"),
            "K012023000000001=K01 K022023000000001=K02 R-ELLE-1=K01");
  const auto k02 = nlohmann::json::parse(ok("close_fiscal_day", R"({"registerCode":"K02"})"));
  EXPECT_EQ(k02["receipt_count"], 1);
  EXPECT_EQ(k02["first_receipt_no"], "K022023000000001");
  const auto k01 = nlohmann::json::parse(ok("close_fiscal_day", R"({"registerCode":"K01"})"));
  EXPECT_EQ(k01["receipt_count"], 2);
}

TEST_F(SaleTransactionTest, InvalidRecordsAreRefusedBeforeAnyWrite) {
  struct Case {
    const char* name;
    void (*change)(SaleRecord&);
    const char* error;
  } cases[] = {
      {"no lines", [](SaleRecord& s) { s.items.clear(); }, "Doğrulama Hatası: Satış kalemleri boş olamaz."},
      {"negative gross", [](SaleRecord& s) { s.total_gross = -1; }, "Doğrulama Hatası: Geçersiz satış tutarı veya iskonto."},
      {"negative vat", [](SaleRecord& s) { s.total_vat = -1; }, "Doğrulama Hatası: Geçersiz satış tutarı veya iskonto."},
      {"negative discount", [](SaleRecord& s) { s.total_discount = -1; },
       "Doğrulama Hatası: Geçersiz satış tutarı veya iskonto."},
      {"discount above gross", [](SaleRecord& s) { s.total_discount = 591; },
       "Doğrulama Hatası: Geçersiz satış tutarı veya iskonto."},
      {"second line without quantity", [](SaleRecord& s) { s.items[1].quantity = 0; },
       "Doğrulama Hatası: Geçersiz satış kalemi miktarı veya fiyatı: Ürün v2"},
      {"negative price", [](SaleRecord& s) { s.items[0].unit_price = -1; },
       "Doğrulama Hatası: Geçersiz satış kalemi miktarı veya fiyatı: Ürün v1"},
      {"negative line total", [](SaleRecord& s) { s.items[0].line_total = -1; },
       "Doğrulama Hatası: Geçersiz satış kalemi miktarı veya fiyatı: Ürün v1"},
      {"negative line vat", [](SaleRecord& s) { s.items[1].vat_amount = -1; },
       "Doğrulama Hatası: Geçersiz satış kalemi miktarı veya fiyatı: Ürün v2"},
      {"credit without account",
       [](SaleRecord& s) {
         s.payment_method = "veresiye";
         s.account_id = " \t";
       },
       "Doğrulama Hatası: Veresiye satışı yapabilmek için lütfen bir müşteri (cari hesap) seçin."},
      {"credit account absent", [](SaleRecord& s) { s.payment_method = "VERESIYE"; },
       "Doğrulama Hatası: Veresiye satışı yapabilmek için lütfen bir müşteri (cari hesap) seçin."},
  };
  const std::string before = snapshot();
  for (const auto& c : cases) {
    SaleRecord s = two_line_sale("R-1");
    c.change(s);
    EXPECT_EQ(fails("record_sale", args(s)), c.error) << c.name;
  }
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(fails("record_sale", R"({"sale":{"id":"S"}})").rfind("Geçersiz argüman: `sale`", 0), 0u);
}

// A till whose clock is off dates nothing: a sale before 2000 or more than a
// day past the machine's clock is refused with both times named, before any
// write; one of ten days ago is taken.
TEST_F(SaleTransactionTest, ASaleDatedOutsideTheClocksReachIsRefused) {
  const std::int64_t now = platform::unix_now();
  struct Case {
    const char* name;
    std::int64_t created_at;
    const char* reason;
  } cases[] = {
      {"zero", 0, "(2000 yılından önce)"},
      {"1999-12-31", platform::unix_from_local({1999, 12, 31}, 23, 59, 59), "(2000 yılından önce)"},
      {"negative", -1, "(2000 yılından önce)"},
      {"two days ahead", now + 2 * 86400, "(bilgisayarın saatinden bir günden fazla ileride)"},
      {"year 9999", 253402300799, "(bilgisayarın saatinden bir günden fazla ileride)"},
      {"2^62", std::int64_t{1} << 62, "(bilgisayarın saatinden bir günden fazla ileride)"},
  };
  const std::string before = snapshot();
  for (const auto& c : cases) {
    SaleRecord s = two_line_sale("R-1");
    s.created_at = c.created_at;
    const std::string text = fails("record_sale", args(s));
    EXPECT_EQ(text.rfind("Doğrulama Hatası: Kasa saati hatalı görünüyor: satışın tarihi ", 0), 0u) << c.name << ": " << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << c.name << ": " << text;
    EXPECT_NE(text.find(", bu bilgisayarın saati "), std::string::npos) << c.name << ": " << text;
  }
  EXPECT_EQ(snapshot(), before);
  SaleRecord first = two_line_sale("R-1");
  first.created_at = platform::unix_from_local({1999, 12, 31}, 12, 30);
  EXPECT_NE(fails("record_sale", args(first)).find("satışın tarihi 31.12.1999 12:30 (2000 yılından önce)"),
            std::string::npos);
  first.created_at = platform::unix_from_local({2000, 1, 1});
  ok("record_sale", args(first));

  SaleRecord past = two_line_sale("R-2");
  past.created_at = now - 10 * 86400;
  ok("record_sale", args(past));
  SaleRecord soon = two_line_sale("R-3");
  soon.created_at = now + 3600;
  ok("record_sale", args(soon));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM sales"), 3);
}

// A record whose lines do not give its totals by the cart's rules, with an
// outsized quantity or a receipt number empty or too long, is refused in
// words before anything is written.
TEST_F(SaleTransactionTest, TotalsThatTheLinesDoNotGiveAreRefused) {
  const std::string prefix = "Doğrulama Hatası: ";
  struct Case {
    const char* name;
    void (*change)(SaleRecord&);
    const char* error;
  } cases[] = {
      {"gross far below its lines", [](SaleRecord& s) { s.total_gross = 1; },
       "Satışın brüt tutarı (0.01 TL) kalemlerin toplamıyla (5.90 TL) uyuşmuyor."},
      {"gross above its lines", [](SaleRecord& s) { s.total_gross = 600; },
       "Satışın brüt tutarı (6.00 TL) kalemlerin toplamıyla (5.90 TL) uyuşmuyor."},
      {"line total above price times quantity", [](SaleRecord& s) { s.items[1].line_total = 237; },
       "Satış kaleminin tutarı fiyatı ile miktarının çarpımını aşıyor: Ürün v2"},
      {"price times quantity beyond the integers",
       [](SaleRecord& s) {
         s.items[0].quantity = std::int64_t{1} << 40;
         s.items[0].unit_price = std::int64_t{1} << 40;
       },
       "Satış kaleminin tutarı fiyatı ile miktarının çarpımını aşıyor: Ürün v1"},
      {"discount the lines do not carry", [](SaleRecord& s) { s.total_discount = 10; },
       "Satışın iskontolu tutarı (5.80 TL) kalemlerin net toplamıyla (5.90 TL) uyuşmuyor."},
      {"discounted line, undiscounted sale", [](SaleRecord& s) { s.items[0].line_total = 344; },
       "Satışın iskontolu tutarı (5.90 TL) kalemlerin net toplamıyla (5.80 TL) uyuşmuyor."},
      {"line VAT the cart does not give", [](SaleRecord& s) { s.items[0].vat_amount = 54; },
       "Satış kaleminin KDV tutarı (0.54 TL) sepet hesabıyla (0.59 TL) uyuşmuyor: Ürün v1"},
      {"VAT moved between lines",
       [](SaleRecord& s) {
         s.items[0].vat_amount = 58;
         s.items[1].vat_amount = 40;
       },
       "Satış kaleminin KDV tutarı (0.58 TL) sepet hesabıyla (0.59 TL) uyuşmuyor: Ürün v1"},
      {"total VAT apart from its lines", [](SaleRecord& s) { s.total_vat = 90; },
       "Satışın KDV toplamı (0.90 TL) kalemlerin KDV toplamıyla (0.98 TL) uyuşmuyor."},
      {"rate the cart does not know", [](SaleRecord& s) { s.items[0].vat_rate = 100001; },
       "Geçersiz vergi oranı: 100001 bps tanınmıyor: Ürün v1"},
      {"negative rate on the second line", [](SaleRecord& s) { s.items[1].vat_rate = -1; },
       "Geçersiz vergi oranı: -1 bps tanınmıyor: Ürün v2"},
      {"quantity of 2^62",
       [](SaleRecord& s) {
         s.items[0].quantity = std::int64_t{1} << 62;
         s.items[0].unit_price = 0;
       },
       "Satış kalemi miktarı çok büyük (en fazla 9007199254740992): Ürün v1"},
      {"empty receipt number", [](SaleRecord& s) { s.receipt_no.clear(); }, "Fiş numarası boş olamaz."},
      {"blank receipt number", [](SaleRecord& s) { s.receipt_no = " \t"; }, "Fiş numarası boş olamaz."},
      {"receipt number of 65 characters", [](SaleRecord& s) { s.receipt_no = std::string(65, 'R'); },
       "Fiş numarası en fazla 64 karakter olabilir."},
      {"receipt number of a megabyte", [](SaleRecord& s) { s.receipt_no = std::string(1 << 20, '7'); },
       "Fiş numarası en fazla 64 karakter olabilir."},
  };
  const std::string before = snapshot();
  for (const auto& c : cases) {
    SaleRecord s = two_line_sale("R-1");
    c.change(s);
    EXPECT_EQ(fails("record_sale", args(s)), prefix + c.error) << c.name;
  }
  EXPECT_EQ(snapshot(), before);

  // At the limits: 64 characters (of two bytes each), the VAT of a
  // discounted line as the cart gives it, a stock lowered to exactly -2^53.
  SaleRecord longest = two_line_sale("R-1");
  longest.receipt_no.clear();
  for (int i = 0; i < 64; ++i) longest.receipt_no += "ç";
  ok("record_sale", args(longest));
  SaleRecord discounted = two_line_sale("R-disc");
  discounted.total_discount = 10;
  discounted.total_vat = 97;
  discounted.items[0].line_total = 344;
  discounted.items[0].vat_amount = 58;
  ok("record_sale", args(discounted));
  SaleRecord most = amount_sale("R-most", 0, "CASH");
  most.items[0].quantity = std::int64_t{1} << 53;
  ok("record_sale", args(most));
  EXPECT_EQ(query_text("SELECT stock_quantity FROM product_variants WHERE id = 'v1'"), "-9007199254740984");
  SaleRecord past = amount_sale("R-past", 0, "CASH");
  past.items[0].quantity = 9;
  const std::string at_limit = snapshot();
  EXPECT_EQ(fails("record_sale", args(past)), "Doğrulama Hatası: Stok miktarı izin verilen aralığın dışına çıkıyor");
  EXPECT_EQ(snapshot(), at_limit);
  past.items[0].quantity = 8;
  ok("record_sale", args(past));
  EXPECT_EQ(query_text("SELECT stock_quantity || ' ' || (SELECT quantity = -9007199254740992 FROM warehouse_stocks "
                       "WHERE id = 'ws1') FROM product_variants WHERE id = 'v1'"),
            "-9007199254740992 1");
}

// The till sends the lines and totals calculate_cart answered: line
// discounts, a cart-wide discount spread over lines of several rates.
TEST_F(SaleTransactionTest, ASaleBuiltFromTheCartsTotalsIsAccepted) {
  const std::string cart = ok("calculate_cart", R"({"lines":[)"
                                                R"({"line_id":"a","variant_id":"v1","sku":"869v1","product_name":"A","unit_price":35490,"quantity":3,"tax_rate":2000,"line_discount":1111},)"
                                                R"({"line_id":"b","variant_id":"v2","sku":"869v2","product_name":"B","unit_price":999,"quantity":7,"tax_rate":1000,"line_discount":0},)"
                                                R"({"line_id":"c","variant_id":"sp1","sku":"869sp1","product_name":"C","unit_price":12345,"quantity":1,"tax_rate":100,"line_discount":45}],)"
                                                R"("globalDiscount":3737})");
  auto totals = json::read_straight<CartTotals>(cart);
  ASSERT_TRUE(totals) << totals.error() << cart;
  const SaleRecord s = cart_sale("R-cart", *totals, "CARD");
  ok("record_sale", args(s));
  EXPECT_EQ(query_int("SELECT total_vat FROM sales"), totals->tax_total);
}

TEST_F(SaleTransactionTest, PaymentMethodChoosesTheMoneyAccount) {
  exec("DELETE FROM cash_bank_accounts WHERE id <> 'cb-01';"
       "INSERT INTO cash_bank_accounts (id, account_type, code, name, balance, is_default, created_at) VALUES "
       "('bank-new', 'BANK', 'B2', 'Yeni Banka', 0, 0, 20), ('bank-old', 'BANK', 'B1', 'Eski Banka', 0, 0, 10),"
       "('pos-1', 'POS', 'P1', 'POS', 0, 0, 10), ('cash-2', 'CASH', 'K2', 'İkinci Kasa', 0, 0, 1)");
  // Each method's money and its journal debit land on matching accounts:
  // the bank takes QR and BANK (102.01), the terminal every card method and
  // MIXED (108.01).
  struct Case {
    const char* method;
    const char* account;
    const char* description;
    const char* debit;
  } cases[] = {
      {" cash ", "cb-01", "POS Hızlı Satış (Nakit)", "100.01"},  // the default cash account, not the older one
      {"qr", "bank-old", "POS Hızlı Satış (FAST / TR Karekod)", "102.01"},
      {"CARD", "pos-1", "POS Hızlı Satış (Kredi Kartı)", "108.01"},
      {"BANK", "bank-old", "POS Hızlı Satış (FAST / TR Karekod)", "102.01"},
      {"MIXED", "pos-1", "POS Hızlı Satış (Kredi Kartı)", "108.01"},
      {"POS", "pos-1", "POS Hızlı Satış (Kredi Kartı)", "108.01"},
      {"credit_card", "pos-1", "POS Hızlı Satış (Kredi Kartı)", "108.01"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string receipt = "R-" + std::to_string(++n);
    ok("record_sale", args(amount_sale(receipt, 100, c.method)));
    EXPECT_EQ(query_text("SELECT account_id || '|' || description FROM cash_bank_transactions WHERE reference_id = '" +
                         receipt + "'"),
              std::string(c.account) + "|" + c.description)
        << c.method;
    EXPECT_EQ(query_text("SELECT account_code FROM journal_entry_lines WHERE debit > 0 AND entry_id = "
                         "(SELECT id FROM journal_entries WHERE reference_id = 'INV-S-" + receipt + "')"),
              c.debit)
        << c.method;
    EXPECT_EQ(query_text("SELECT payment_method FROM sales WHERE receipt_no = '" + receipt + "'"), c.method);
  }
  EXPECT_EQ(query_text("SELECT group_concat(id || '=' || balance, ' ') FROM (SELECT * FROM cash_bank_accounts ORDER BY id)"),
            "bank-new=0 bank-old=200 cash-2=0 cb-01=100 pos-1=400");

  // A text the table does not hold is refused before anything is written.
  const std::string before = snapshot();
  for (const char* other : {"BITCOIN", "", "Nakit"}) {
    EXPECT_EQ(fails("record_sale", args(amount_sale("R-x", 100, other))),
              std::string("Doğrulama Hatası: Bilinmeyen ödeme yöntemi: ") + other);
  }
  EXPECT_EQ(snapshot(), before);

  // No account of the type: the money would land nowhere, so the sale is
  // refused in words and nothing is written.
  exec("DELETE FROM cash_bank_transactions; DELETE FROM cash_bank_accounts WHERE account_type = 'POS'");
  EXPECT_EQ(fails("record_sale", args(amount_sale("R-none", 100, "CARD"))),
            "Doğrulama Hatası: Kredi Kartı ödemesinin gireceği POS hesabı bulunamadı; satış kaydedilmedi.");
  exec("DELETE FROM cash_bank_accounts WHERE account_type = 'BANK'");
  EXPECT_EQ(fails("record_sale", args(amount_sale("R-none", 100, "QR"))),
            "Doğrulama Hatası: Karekod / FAST ödemesinin gireceği banka hesabı bulunamadı; satış kaydedilmedi.");
  EXPECT_EQ(query_int("SELECT count(*) FROM sales WHERE receipt_no = 'R-none'"), 0);
  EXPECT_EQ(query_int("SELECT count(*) FROM journal_entries WHERE reference_id = 'INV-S-R-none'"), 0);
  EXPECT_EQ(query_int("SELECT count(*) FROM cash_bank_transactions"), 0);
}

// Over the limit the manager's PIN, when one is configured, lets the credit
// sale through; a wrong one or one with none configured is refused, and the
// refusal without a PIN says a PIN could help only when one is configured.
TEST_F(SaleTransactionTest, ACreditSaleOverTheLimitGoesThroughWithTheManagersPin) {
  // acc-1: limit 500, balance 300; 201 takes it to 501.
  const std::string over = "Doğrulama Hatası: LIMIT_EXCEEDED: Müşteri kredi limiti aşıldı (Yeni Bakiye: 5,01 TL, Limit: 5,00 TL).";
  const std::string wrong =
      "Doğrulama Hatası: LIMIT_EXCEEDED: Geçersiz veya yapılandırılmamış yetki PIN kodu! Limit aşımına izin verilmedi.";
  const auto with_pin = [&](const char* pin) {
    std::string a = args(amount_sale("R-1", 201, "VERESIYE", "acc-1"));
    if (pin) a = a.substr(0, a.size() - 1) + R"(,"managerPin":")" + pin + "\"}";
    return a;
  };
  const std::string before = snapshot();
  unsetenv("PELVARO_MANAGER_PIN");
  EXPECT_EQ(fails("record_sale", with_pin(nullptr)), over);
  EXPECT_EQ(fails("record_sale", with_pin("Zq94")), wrong);
  setenv("PELVARO_MANAGER_PIN", " Zq94 ", 1);
  EXPECT_EQ(fails("record_sale", with_pin(nullptr)), over + " Devam etmek için yönetici PIN kodu gereklidir.");
  EXPECT_EQ(fails("record_sale", with_pin("Zq93")), wrong);
  EXPECT_EQ(fails("record_sale", with_pin("Zq940")), wrong);
  EXPECT_EQ(snapshot(), before);
  ok("record_sale", with_pin("Zq94 "));
  unsetenv("PELVARO_MANAGER_PIN");
  EXPECT_EQ(query_int("SELECT current_balance FROM accounts WHERE id = 'acc-1'"), 501);
  EXPECT_EQ(query_int("SELECT count(*) FROM sales WHERE receipt_no = 'R-1'"), 1);
  // The PIN is stored nowhere.
  EXPECT_EQ(dump().find("Zq94"), std::string::npos);
}

TEST_F(SaleTransactionTest, CreditSalePostsToTheCurrentAccountWithinItsLimit) {
  // acc-1: limit 500, balance 300.
  const std::string before = snapshot();
  EXPECT_EQ(fails("record_sale", args(amount_sale("R-over", 201, "VERESIYE", "acc-1"))),
            "Doğrulama Hatası: LIMIT_EXCEEDED: Müşteri kredi limiti aşıldı (Yeni Bakiye: 5,01 TL, Limit: 5,00 TL).");
  EXPECT_EQ(fails("record_sale", args(amount_sale("R-x", 10, "VERESIYE", "nope"))),
            "Doğrulama Hatası: Seçilen müşteri cari kartı bulunamadı: nope");
  EXPECT_EQ(fails("record_sale", args(amount_sale("R-x", 10, "VERESIYE", " acc-1"))),
            "Doğrulama Hatası: Seçilen müşteri cari kartı bulunamadı:  acc-1");
  EXPECT_EQ(fails("record_sale", args(amount_sale("R-x", 10, "Veresiye", "acc-off"))),
            "Doğrulama Hatası: Pasif cari hesaba veresiye satış yapılamaz.");
  exec("UPDATE accounts SET current_balance = 9223372036854775800 WHERE id = 'acc-free'");
  EXPECT_EQ(fails("record_sale", args(amount_sale("R-x", 10, "VERESIYE", "acc-free"))),
            "Doğrulama Hatası: Cari bakiye taşma hatası.");
  exec("UPDATE accounts SET current_balance = 0 WHERE id = 'acc-free'");
  EXPECT_EQ(snapshot(), before);

  ok("record_sale", args(amount_sale("R-limit", 200, "veresiye", "acc-1")));
  EXPECT_EQ(query_int("SELECT current_balance FROM accounts WHERE id = 'acc-1'"), 500);
  EXPECT_EQ(query_text("SELECT account_id || '|' || doc_type || '|' || debit || '|' || credit || '|' || balance_after || "
                       "'|' || description || '|' || reference_id || '|' || (date = created_at) FROM account_transactions"),
            "acc-1|VERESIYE|200|0|500|Hızlı Satış Fişi - R-limit (Veresiye)|R-limit|1");
  EXPECT_TRUE(has_uuid_after(query_text("SELECT id FROM account_transactions"), "trans-pos-"));
  EXPECT_EQ(query_text("SELECT account_id FROM sales"), "acc-1");
  EXPECT_EQ(query_int("SELECT count(*) FROM cash_bank_transactions"), 0);
  // The credit sale's invoice goes to the customer's account; the journal debits 120.01.
  EXPECT_EQ(query_text("SELECT account_id FROM invoices"), "acc-1");
  EXPECT_EQ(query_text("SELECT account_code FROM journal_entry_lines WHERE debit > 0"), "120.01");

  // No limit: any amount; a net of 0 runs no account check at all.
  ok("record_sale", args(amount_sale("R-big", 1000000000, "VERESIYE", "acc-free")));
  EXPECT_EQ(query_int("SELECT current_balance FROM accounts WHERE id = 'acc-free'"), 1000000000);
  SaleRecord free = amount_sale("R-zero", 100, "VERESIYE", "acc-off");
  free.total_discount = 100;
  free.items[0].line_total = 0;
  ok("record_sale", args(free));
  EXPECT_EQ(query_int("SELECT count(*) FROM account_transactions"), 2);
}

TEST_F(SaleTransactionTest, FullDiscountPostsNoMoneyButWritesEverythingElse) {
  SaleRecord s = two_line_sale("R-free");
  s.total_discount = s.total_gross;
  s.total_vat = 0;
  for (SaleItemRecord& item : s.items) item.line_total = item.vat_amount = 0;
  ok("record_sale", args(s));
  EXPECT_EQ(query_int("SELECT count(*) FROM cash_bank_transactions"), 0);
  EXPECT_EQ(query_int("SELECT total(balance) FROM cash_bank_accounts"), 0);
  EXPECT_EQ(query_text("SELECT (SELECT count(*) FROM sales) || (SELECT count(*) FROM sale_items) || "
                       "(SELECT count(*) FROM stock_movements) || (SELECT count(*) FROM outbox_events) || "
                       "(SELECT count(*) FROM invoices) || (SELECT count(*) FROM earchive_invoices) || "
                       "(SELECT count(*) FROM journal_entries)"),
            "1221111");
  EXPECT_EQ(query_text("SELECT net_total || '|' || taxable_total FROM invoices"), "0|0");
}

TEST_F(SaleTransactionTest, UnknownItemsGetGenericRowsAndSimpleProductsOnlyTheirOwn) {
  SaleRecord s = amount_sale("R-1", 300, "CASH");
  s.items = {line("l1", "x-1", 2, 100, 18, 200, 1000), line("l2", "x-2", 1, 50, 4, 50, 800),
             line("l3", "sp1", 3, 10, 3, 30, 1000), line("l4", "x-1", 1, 20, 2, 20, 1000)};
  s.total_vat = 27;
  ok("record_sale", args(s));
  // The generic model comes from the first unknown line; each unknown id gets
  // a variant and a barcode, the simple product neither.
  EXPECT_EQ(query_text("SELECT model_code || '|' || name || '|' || brand || '|' || season || '|' || base_price || '|' || "
                       "tax_rate || '|' || attributes FROM product_templates WHERE id = 'tmpl-generic'"),
            "MDL-GENERIC|Muhtelif / Tanımsız Ürün|Pelvaro|Genel|100|1000|[]");
  EXPECT_EQ(query_text("SELECT group_concat(id || ':' || sku || ':' || price_override || ':' || stock_quantity || ':' || "
                       "attribute_values, ' ') FROM (SELECT * FROM product_variants WHERE template_id = 'tmpl-generic' "
                       "ORDER BY id)"),
            "x-1:869x-1:100:-3:{} x-2:869x-2:50:-1:{}");
  EXPECT_EQ(query_text("SELECT group_concat(barcode || '>' || variant_id, ' ') FROM (SELECT * FROM barcodes ORDER BY barcode)"),
            "869x-1>x-1 869x-2>x-2");
  // The simple product's movement names the product itself.
  EXPECT_EQ(query_text("SELECT group_concat(delta || '/' || reason, ' ') FROM stock_movements WHERE variant_id = 'sp1'"),
            "-3/SALE");
  // Only the simple product has a warehouse row, created with the negative quantity.
  EXPECT_EQ(query_text("SELECT warehouse_id || '|' || product_id || '|' || coalesce(variant_id, 'NULL') || '|' || quantity "
                       "FROM warehouse_stocks WHERE product_id = 'sp1'"),
            "wh-01|sp1|NULL|-3.0");
  EXPECT_TRUE(has_uuid_after(query_text("SELECT id FROM warehouse_stocks WHERE product_id = 'sp1'"), "ws-"));
  EXPECT_EQ(query_int("SELECT count(*) FROM warehouse_stocks"), 4);
  // Invoice lines: the simple product names itself, the unknown items the generic product.
  EXPECT_EQ(query_text("SELECT group_concat(product_id, ' ') FROM (SELECT * FROM invoice_items ORDER BY id)"),
            "prod-generic prod-generic sp1 prod-generic");
  EXPECT_EQ(query_text("SELECT code || '|' || name || '|' || unit_id || '|' || vat_rate || '|' || sale_price FROM products "
                       "WHERE id = 'prod-generic'"),
            "URUN-GENERIC|Muhtelif / Tanımsız Ürün|unit-adet|1000|100");

  // A second sale lowers the same rows.
  SaleRecord again = amount_sale("R-2", 10, "CASH");
  again.items = {line("m1", "sp1", 1, 10, 1, 10, 1000)};
  again.total_vat = 1;
  ok("record_sale", args(again));
  EXPECT_EQ(query_text("SELECT quantity FROM warehouse_stocks WHERE product_id = 'sp1'"), "-4.0");
  EXPECT_EQ(query_int("SELECT count(*) FROM product_templates WHERE id = 'tmpl-generic'"), 1);
  EXPECT_EQ(query_int("SELECT count(*) FROM product_variants WHERE id = 'sp1'"), 0);
  EXPECT_EQ(query_text("SELECT group_concat(variant_id, ' ') FROM (SELECT * FROM sale_items ORDER BY id)"),
            "x-1 x-2 sp1 x-1 sp1");
}

// Rows an earlier build planted for a simple product under the generic model
// stay as they were: a later sale lowers only the product's warehouse row,
// and the back office's model list does not show the generic model.
TEST_F(SaleTransactionTest, PlantedGenericRowsStayAndTheModelListHidesThem) {
  exec("INSERT INTO product_templates (id, model_code, name, brand, season, base_price, tax_rate, attributes, "
       "created_at) VALUES ('tmpl-generic', 'MDL-GENERIC', 'Muhtelif / Tanımsız Ürün', 'Pelvaro', 'Genel', 10, 1000, "
       "'[]', 1);"
       "INSERT INTO product_variants (id, template_id, sku, attribute_values, cost_price, price_override, "
       "stock_quantity, created_at) VALUES ('sp1', 'tmpl-generic', '869sp1', '{}', 0, 10, -7, 1);"
       "INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('869sp1', 'sp1', 1);" +
       test::stock_sql("ws-sp1", "wh-01", "sp1", "5", 0));
  SaleRecord s = amount_sale("R-1", 20, "CASH");
  s.items = {line("l1", "sp1", 2, 10, 2, 20, 1000)};
  s.total_vat = 2;
  ok("record_sale", args(s));
  EXPECT_EQ(query_text("SELECT stock_quantity FROM product_variants WHERE id = 'sp1'"), "-7");
  EXPECT_EQ(query_text("SELECT variant_id || ' ' || delta FROM stock_movements"), "sp1 -2");
  EXPECT_EQ(query_int("SELECT count(*) FROM barcodes WHERE variant_id = 'sp1'"), 1);
  EXPECT_EQ(query_text("SELECT quantity FROM warehouse_stocks WHERE id = 'ws-sp1'"), "3.0");
  const std::string models = ok("list_models_for_matrix");
  EXPECT_EQ(models.find("tmpl-generic"), std::string::npos) << models;
  EXPECT_NE(models.find("\"t1\""), std::string::npos) << models;
}

// A line without a barcode stores none: an unknown item's variant is named
// by its id, a known item keeps its barcodes, and a blank code finds nothing.
TEST_F(SaleTransactionTest, ALineWithoutABarcodeStoresNone) {
  exec("INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('869v1', 'v1', 0)");
  SaleRecord s = amount_sale("R-1", 30, "CASH");
  s.items = {line("l1", "x-1", 1, 10, 0, 10, 0), line("l2", "x-2", 1, 10, 0, 10, 0), line("l3", "v1", 1, 10, 0, 10, 0)};
  s.items[0].barcode = "";
  s.items[1].barcode = " ";
  s.items[2].barcode = "";
  ok("record_sale", args(s));
  EXPECT_EQ(query_text("SELECT group_concat(barcode || '>' || variant_id, ' ') FROM barcodes"), "869v1>v1");
  EXPECT_EQ(query_text("SELECT group_concat(id || ':' || sku, ' ') FROM (SELECT * FROM product_variants "
                       "WHERE template_id = 'tmpl-generic' ORDER BY id)"),
            "x-1:x-1 x-2:x-2");
  for (const char* code : {"", " "}) {
    const auto found = call("lookup_barcode", std::string(R"({"barcode":")") + code + "\"}");
    EXPECT_TRUE(!found || *found == "null") << code << " " << (found ? *found : found.error());
  }
}

TEST_F(SaleTransactionTest, ASoldSimpleProductStillLooksUpAsItself) {
  // The sale writes no variant for the simple product: the till's lookup
  // answers the product with its warehouse stock.
  exec("INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('869sp1', 'sp1', 0)");
  SaleRecord s = amount_sale("R-1", 110, "CASH");
  s.items = {line("l1", "sp1", 1, 110, 10, 110, 1000)};
  s.total_vat = 10;
  ok("record_sale", args(s));
  EXPECT_EQ(query_int("SELECT count(*) FROM product_variants WHERE id = 'sp1'"), 0);
  const std::string found = ok("lookup_barcode", R"({"barcode":"869sp1"})");
  EXPECT_NE(found.find(R"("product_name":"Çorap")"), std::string::npos) << found;
  EXPECT_NE(found.find(R"("stock_quantity":-1)"), std::string::npos) << found;
}

TEST_F(SaleTransactionTest, DefaultWarehouseIsTheActiveDefaultElseTheOldest) {
  exec("UPDATE warehouses SET is_default = 0; UPDATE warehouses SET created_at = 5 WHERE id = 'wh-02';"
       "UPDATE warehouses SET created_at = 10 WHERE id <> 'wh-02'");
  ok("record_sale", args(amount_sale("R-1", 100, "CASH")));
  EXPECT_EQ(query_text("SELECT group_concat(id || '=' || quantity, ' ') FROM (SELECT * FROM warehouse_stocks ORDER BY id)"),
            "ws1=10.0 ws2=10.0 ws3=9.0");
  EXPECT_EQ(query_text("SELECT warehouse_id FROM invoices"), "wh-02");
}

TEST_F(SaleTransactionTest, AnUnreadableLookupEndsTheSaleInsteadOfGuessing) {
  // Unreadable values are planted on purpose: the books cannot be read.
  skip_books_check();
  // Without a readable answer the sale would lower stock in a warehouse
  // nobody chose, or skip the money posting of a paid sale.
  struct Case {
    const char* plant;
    const char* undo;
    SaleRecord sale;
    const char* error;
  } cases[] = {
      {"INSERT INTO warehouses (id, branch_id, code, name, is_default, is_active, created_at) "
       "VALUES (x'00', 'branch-01', 'D-9', 'Bozuk', 5, 1, 0)",
       "DELETE FROM warehouses WHERE typeof(id) = 'blob'", amount_sale("R-1", 100, "CASH"),
       "SQLite Veritabanı Hatası: Invalid column type Blob at index: 0, name: id"},
      {"UPDATE cash_bank_accounts SET balance = 'çok' WHERE id = 'cb-01'",
       "UPDATE cash_bank_accounts SET balance = 0 WHERE id = 'cb-01'", amount_sale("R-1", 100, "CASH"),
       "SQLite Veritabanı Hatası: Invalid column type Text at index: 1, name: balance"},
      {"UPDATE accounts SET credit_limit = 'yok' WHERE id = 'acc-1'",
       "UPDATE accounts SET credit_limit = 500 WHERE id = 'acc-1'", amount_sale("R-1", 100, "VERESIYE", "acc-1"),
       "Doğrulama Hatası: Seçilen müşteri cari kartı bulunamadı: Invalid column type Text at index: 1, name: "
       "credit_limit"},
  };
  for (const auto& c : cases) {
    exec(c.plant);
    const std::string before = snapshot();
    EXPECT_EQ(fails("record_sale", args(c.sale)), c.error) << c.plant;
    EXPECT_EQ(snapshot(), before) << c.plant;
    exec(c.undo);
  }
  ok("record_sale", args(amount_sale("R-1", 100, "CASH")));
}

// A sale whose answer was lost after its commit comes again: a record under
// the stored sale's id answers the first call's event and writes nothing,
// whatever the till changed meanwhile (the payment, the lines, the time);
// another sale under the same receipt number is refused, also after the
// event was delivered.
TEST_F(SaleTransactionTest, ARetriedSaleAnswersAsTheFirstCallAndOtherContentIsRefused) {
  const std::string first = ok("record_sale", args(two_line_sale("R-1")));
  exec("UPDATE outbox_events SET status = 'SYNCED', synced_at = 1700000100");
  const std::string before = snapshot();
  EXPECT_EQ(ok("record_sale", args(two_line_sale("R-1"))), first);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(query_text("SELECT count(*) || ' ' || min(status) FROM outbox_events"), "1 SYNCED");

  SaleRecord by_card = two_line_sale("R-1", "CARD");
  SaleRecord other_lines = two_line_sale("R-1");
  other_lines.items[1].item_name = "Başka ürün";
  SaleRecord other_time = two_line_sale("R-1");
  other_time.created_at += 1;
  SaleRecord other_number = two_line_sale("R-2");
  other_number.id = "S-R-1";
  for (const SaleRecord& s : {by_card, other_lines, other_time, other_number}) {
    EXPECT_EQ(ok("record_sale", args(s)), first) << s.payment_method << " " << s.receipt_no;
  }
  SaleRecord same_receipt = two_line_sale("R-1");
  same_receipt.id = "S-other";
  EXPECT_EQ(fails("record_sale", args(same_receipt)),
            "Doğrulama Hatası: Bu fiş zaten kayıtlı: R-1 numaralı fiş başka içerikle kaydedilmiş. Satışı yeni bir fiş "
            "numarasıyla kaydedin.");
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(query_text("SELECT payment_method FROM sales"), "CASH");
}

// The draft keeps the id its cart's sale is recorded under; the sale clears
// it in its own transaction, and neither a late save nor a load brings the
// sold cart back.
TEST_F(SaleTransactionTest, ASoldCartsDraftIsGoneWithTheSale) {
  const std::string draft_line =
      R"({"line_id":"L1","variant_id":"v1","sku":"SKU-1","product_name":"Gömlek","unit_price":354,"quantity":1,"tax_rate":2000,"line_discount":0})";
  const std::string save = R"({"items":[)" + draft_line + R"(],"globalDiscount":0,"saleId":"S-R-1"})";
  EXPECT_EQ(ok("save_draft_cart", save), "null");
  EXPECT_NE(ok("load_draft_cart").find(R"("sale_id":"S-R-1")"), std::string::npos);

  // Another cart's sale leaves the draft alone.
  ok("record_sale", args(two_line_sale("R-9")));
  EXPECT_NE(ok("load_draft_cart"), "null");

  ok("record_sale", args(two_line_sale("R-1")));
  EXPECT_EQ(ok("load_draft_cart"), "null");
  EXPECT_EQ(query_int("SELECT count(*) FROM draft_cart_items"), 0);

  // A save that crossed the sale on its way clears instead of keeping it.
  EXPECT_EQ(ok("save_draft_cart", save), "null");
  EXPECT_EQ(query_int("SELECT count(*) FROM draft_cart_items"), 0);
  EXPECT_EQ(ok("load_draft_cart"), "null");

  // A draft already stored with a recorded sale's id loads as none.
  exec("INSERT INTO draft_cart_items (line_id, variant_id, sku, product_name, unit_price, quantity, tax_rate, "
       "line_discount, sort_order, created_at) VALUES ('L1', 'v1', 'SKU-1', 'Gömlek', 354, 1, 2000, 0, 0, 1);"
       "INSERT INTO draft_cart_meta (key, value, updated_at) VALUES ('sale_id', 'S-R-1', 1)");
  EXPECT_EQ(ok("load_draft_cart"), "null");
}

TEST_F(SaleTransactionTest, FailuresAfterTheSaleRowRollEverythingBack) {
  // The line's barcode is another variant's SKU: no generic variant can be made,
  // so the sale is refused in words after the generic model was written.
  SaleRecord s = amount_sale("R-1", 100, "CASH");
  s.items = {line("ok", "v1", 1, 50, 0, 50, 0), line("bad", "x-9", 1, 50, 0, 50, 0)};
  s.items[1].barcode = "M1-S";
  const std::string before = snapshot();
  EXPECT_EQ(fails("record_sale", args(s)), "Doğrulama Hatası: Bu stok kodu (SKU) başka bir varyantta kayıtlı: M1-S");
  EXPECT_EQ(snapshot(), before);

  // Stock never leaves the integer range.
  exec("UPDATE product_variants SET stock_quantity = -9223372036854775807 - 1 WHERE id = 'v1'");
  const std::string low = snapshot();
  EXPECT_EQ(fails("record_sale", args(amount_sale("R-2", 100, "CASH"))),
            "Doğrulama Hatası: Stok miktarı izin verilen aralığın dışına çıkıyor");
  EXPECT_EQ(snapshot(), low);
  EXPECT_EQ(query_text("SELECT typeof(stock_quantity) FROM product_variants WHERE id = 'v1'"), "integer");

  // Nor does a cash balance.
  exec("UPDATE product_variants SET stock_quantity = 0; UPDATE cash_bank_accounts SET balance = 9223372036854775800 "
       "WHERE id = 'cb-01'");
  const std::string rich = snapshot();
  EXPECT_EQ(fails("record_sale", args(amount_sale("R-3", 100, "CASH"))), "Doğrulama Hatası: Kasa/banka bakiye taşması");
  EXPECT_EQ(snapshot(), rich);
}

// A line lowers the stock rows of its item in the sale's warehouse and no
// other: a variant its own row, a simple product its product-level row, even
// with product-level and variant-level rows side by side and the same items
// in another warehouse. A model's own id names every row of its product.
TEST_F(SaleTransactionTest, ALineLowersExactlyItsItemsRowsInTheWarehouse) {
  exec(test::stock_sql("ws4", "wh-01", "t1", "10", 0) + test::stock_sql("ws5", "wh-01", "sp1", "10", 0) +
       test::stock_sql("ws6", "wh-02", "sp1", "10", 0));
  struct Case {
    const char* item;
    std::int64_t quantity;
    const char* rows;
  } cases[] = {
      {"v1", 1, "ws1=9.0 ws2=10.0 ws3=10.0 ws4=10.0 ws5=10.0 ws6=10.0"},
      {"sp1", 2, "ws1=9.0 ws2=10.0 ws3=10.0 ws4=10.0 ws5=8.0 ws6=10.0"},
      {"v2", 3, "ws1=9.0 ws2=7.0 ws3=10.0 ws4=10.0 ws5=8.0 ws6=10.0"},
      {"t1", 1, "ws1=8.0 ws2=6.0 ws3=10.0 ws4=9.0 ws5=8.0 ws6=10.0"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string receipt = "R-" + std::to_string(++n);
    SaleRecord s = amount_sale(receipt, 10 * c.quantity, "CASH");
    s.items = {line(receipt + "-1", c.item, c.quantity, 10, 0, 10 * c.quantity, 0)};
    ok("record_sale", args(s));
    EXPECT_EQ(query_text("SELECT group_concat(id || '=' || quantity, ' ') FROM "
                         "(SELECT * FROM warehouse_stocks ORDER BY id)"),
              c.rows)
        << c.item;
  }
}

// Reads come from the connection's statement cache: a sale refused half-way
// and a changed answer between two sales must reach the next sale as a
// fresh read, never as a binding or a half-read row left from the last one.
TEST_F(SaleTransactionTest, ASaleReadsAfreshWhatTheSaleBeforeLeftHalfRead) {
  const auto rows = [this] {
    return query_text("SELECT group_concat(id || '=' || quantity, ' ') FROM (SELECT * FROM warehouse_stocks ORDER BY id)");
  };
  SaleRecord first = amount_sale("R-1", 100, "CASH");
  first.items = {line("a1", "v1", 1, 50, 0, 50, 0), line("a2", "x-1", 1, 50, 0, 50, 0)};
  ok("record_sale", args(first));

  // Refused on its second line, after the lookups of the first.
  SaleRecord refused = amount_sale("R-2", 100, "CASH");
  refused.items = {line("b1", "v2", 1, 50, 0, 50, 0), line("b2", "x-2", 1, 50, 0, 50, 0)};
  refused.items[1].barcode = "M1-S";
  const std::string before = snapshot();
  EXPECT_EQ(fails("record_sale", args(refused)),
            "Doğrulama Hatası: Bu stok kodu (SKU) başka bir varyantta kayıtlı: M1-S");
  EXPECT_EQ(snapshot(), before);

  // The same unknown item is still unknown; the known one is found again.
  SaleRecord again = amount_sale("R-3", 150, "CASH");
  again.items = {line("c1", "x-2", 1, 50, 0, 50, 0), line("c2", "x-1", 1, 50, 0, 50, 0), line("c3", "v2", 1, 50, 0, 50, 0)};
  ok("record_sale", args(again));
  EXPECT_EQ(query_text("SELECT group_concat(id || '=' || stock_quantity, ' ') FROM "
                       "(SELECT * FROM product_variants ORDER BY id)"),
            "v1=9 v2=9 x-1=-2 x-2=-1");
  EXPECT_EQ(rows(), "ws1=9.0 ws2=9.0 ws3=10.0");

  // Another default warehouse between two sales: the next sale reads it.
  exec("UPDATE warehouses SET is_default = (id = 'wh-02')");
  ok("record_sale", args(amount_sale("R-4", 100, "CASH")));
  EXPECT_EQ(rows(), "ws1=9.0 ws2=9.0 ws3=9.0");
  exec("UPDATE warehouses SET is_default = (id = 'wh-01')");
  ok("record_sale", args(amount_sale("R-5", 100, "CASH")));
  EXPECT_EQ(rows(), "ws1=8.0 ws2=9.0 ws3=9.0");
  EXPECT_EQ(query_text("SELECT group_concat(invoice_no || ':' || warehouse_id, ' ') FROM "
                       "(SELECT * FROM invoices ORDER BY invoice_no)"),
            "R-1:wh-01 R-3:wh-01 R-4:wh-02 R-5:wh-01");
}

TEST_F(SaleTransactionTest, ShellCallRecordsASaleOnAFreshFile) {
  const std::string fresh = dir_.file("shell.db");
  auto done = test::run_cli(fresh, {"call", "record_sale", args(two_line_sale("R-1"))});
  EXPECT_EQ(done.exit_code, 0) << done.out << done.err;
  EXPECT_NE(done.out.find(R"("idempotency_key":"SALE:R-1","aggregate_type":"SALE","aggregate_id":"S-R-1")"),
            std::string::npos)
      << done.out;
  // The first answer is lost with its process: the retry from another process
  // answers the same event and the file holds one sale.
  auto again = test::run_cli(fresh, {"call", "record_sale", args(two_line_sale("R-1"))});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out, done.out);
  EXPECT_EQ(test::inspect_text(fresh, "SELECT count(*) || ' ' || (SELECT count(*) FROM sale_items) || ' ' || "
                                      "(SELECT count(*) FROM outbox_events) FROM sales"),
            "1 2 1");
}

}  // namespace
}  // namespace pelvaro
