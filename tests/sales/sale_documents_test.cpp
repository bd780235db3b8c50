#include <gtest/gtest.h>

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <regex>

#include "core/tenant.hpp"
#include "db/transaction.hpp"
#include "invoicing/document_digest.hpp"
#include "invoicing/ubl_check.hpp"
#include "json/json.hpp"
#include "queries/report_queries.hpp"
#include "sale_support.hpp"
#include "sales/retail_invoice.hpp"
#include "sales/sale_transaction.hpp"
#include "sales/vat_calculator.hpp"

namespace pelvaro {
namespace {

using test::SaleFixture;
using SaleDocumentsTest = SaleFixture;

std::string document_counts_sql() {
  return "SELECT (SELECT count(*) FROM invoices) || (SELECT count(*) FROM invoice_items) || "
         "(SELECT count(*) FROM earchive_invoices) || (SELECT count(*) FROM journal_entries) || "
         "(SELECT count(*) FROM journal_entry_lines)";
}

std::string sale_counts_sql() {
  return "SELECT (SELECT count(*) FROM sales) || (SELECT count(*) FROM sale_items) || "
         "(SELECT count(*) FROM stock_movements) || (SELECT count(*) FROM cash_bank_transactions) || "
         "(SELECT count(*) FROM outbox_events)";
}

TEST_F(SaleDocumentsTest, AFailingDocumentStatementLeavesTheSaleWithoutPartialDocuments) {
  // Sales kept without their documents wait, entry and all, for the past
  // sales' invoicing: their money is booked before their entry is.
  skip_books_check();
  // Each trigger makes one document insert fail; everything written before it
  // in the documents step must go too, and the sale must still commit.
  const char* tables[] = {"accounts", "invoices", "invoice_items", "products", "earchive_invoices",
                          "journal_entries", "journal_entry_lines"};
  int n = 0;
  for (const char* table : tables) {
    const std::string receipt = "R-" + std::to_string(++n);
    exec(std::string("CREATE TRIGGER fail_documents BEFORE INSERT ON ") + table +
         " BEGIN SELECT RAISE(ABORT, 'belge yazılamadı'); END;");
    SaleRecord s = two_line_sale(receipt);
    s.items.push_back(line(receipt + "-3", "unknown", 1, 0, 0, 0));  // needs the generic product
    ok("record_sale", args(s));
    exec("DROP TRIGGER fail_documents");
    EXPECT_EQ(query_text(document_counts_sql()), "00000") << table;
    EXPECT_EQ(query_text("SELECT count(*) || (SELECT count(*) FROM sale_items WHERE sale_id = 'S-" + receipt +
                         "') || (SELECT count(*) FROM outbox_events WHERE idempotency_key = 'SALE:" + receipt +
                         "') FROM sales WHERE receipt_no = '" + receipt + "'"),
              "131")
        << table;
    EXPECT_EQ(query_int("SELECT count(*) FROM products WHERE id = 'prod-generic'") +
                  query_int("SELECT count(*) FROM accounts WHERE id = 'acc-retail-generic'"),
              0)
        << table;
  }
  // Without the trigger the next sale gets all of its documents.
  ok("record_sale", args(two_line_sale("R-ok")));
  EXPECT_EQ(query_text(document_counts_sql()), "12113");
}

TEST_F(SaleDocumentsTest, ATransactionThatSqliteEndedFailsTheSale) {
  // RAISE(ROLLBACK) ends the whole transaction inside the best-effort step;
  // the sale must fail rather than commit rows written outside it.
  exec("CREATE TRIGGER lose_transaction BEFORE INSERT ON journal_entries "
       "BEGIN SELECT RAISE(ROLLBACK, 'işlem kayboldu'); END;");
  EXPECT_EQ(fails("record_sale", args(two_line_sale("R-1"))), "SQLite Veritabanı Hatası: işlem kayboldu");
  EXPECT_EQ(query_text(sale_counts_sql()), "00000");
  EXPECT_EQ(query_text(document_counts_sql()), "00000");
  EXPECT_EQ(query_int("SELECT balance FROM cash_bank_accounts WHERE id = 'cb-01'"), 0);

  // The same for an absorbed lookup inside the line loop: a simple product's
  // missing stock row whose insert ends the transaction.
  exec("DROP TRIGGER lose_transaction; CREATE TRIGGER lose_transaction BEFORE INSERT ON warehouse_stocks "
       "BEGIN SELECT RAISE(ROLLBACK, 'işlem kayboldu'); END;");
  SaleRecord s = amount_sale("R-2", 10, "CASH");
  s.items[0].variant_id = "sp1";
  EXPECT_EQ(fails("record_sale", args(s)), "SQLite Veritabanı Hatası: işlem kayboldu");
  EXPECT_EQ(query_text(sale_counts_sql()), "00000");
  EXPECT_EQ(query_int("SELECT count(*) FROM product_variants"), 2);

  // An ordinary failure of that insert is absorbed: the sale is recorded.
  exec("DROP TRIGGER lose_transaction; CREATE TRIGGER refuse_stock BEFORE INSERT ON warehouse_stocks "
       "BEGIN SELECT RAISE(ABORT, 'stok satırı yok'); END;");
  ok("record_sale", args(s));
  EXPECT_EQ(query_text(sale_counts_sql()), "11111");
  EXPECT_EQ(query_int("SELECT count(*) FROM warehouse_stocks WHERE product_id = 'sp1'"), 0);
}

TEST_F(SaleDocumentsTest, AnAccountThatDoesNotExistGetsNoDocuments) {
  // A sale kept without its documents waits for its entry.
  skip_books_check();
  // Only a credit sale checks its account; any other method may name one the
  // books do not hold, and the invoice cannot refer to it.
  SaleRecord s = two_line_sale("R-1");
  s.account_id = "acc-missing";
  ok("record_sale", args(s));
  EXPECT_EQ(query_text(sale_counts_sql()), "12211");
  EXPECT_EQ(query_text(document_counts_sql()), "00000");
  EXPECT_EQ(query_text("SELECT account_id FROM sales"), "acc-missing");
}

TEST_F(SaleDocumentsTest, TheInvoiceAccountIsTheSalesOwnElseTheRetailCustomer) {
  struct Case {
    std::optional<std::string> account;
    const char* invoice_account;
  } cases[] = {{std::nullopt, "acc-retail-generic"}, {"  ", "acc-retail-generic"}, {"acc-1", "acc-1"}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string receipt = "R-" + std::to_string(++n);
    SaleRecord s = two_line_sale(receipt);
    s.account_id = c.account;
    ok("record_sale", args(s));
    EXPECT_EQ(query_text("SELECT account_id FROM invoices WHERE invoice_no = '" + receipt + "'"), c.invoice_account);
  }
  EXPECT_EQ(query_int("SELECT count(*) FROM accounts WHERE code = 'CAR-PERAKENDE'"), 1);
  EXPECT_EQ(query_int("SELECT current_balance FROM accounts WHERE id = 'acc-1'"), 300);
}

// The retail card is the buyer the documents name (the A4 prints the card):
// a card still holding an older build's default texts takes the final
// consumer's at the next sale; a card the shop renamed keeps its name.
TEST_F(SaleDocumentsTest, TheRetailCardNamesTheDocumentsBuyer) {
  struct Case {
    const char* name;
    const char* tax_office;  // SQL
    const char* after;
  } cases[] = {{"Perakende Müşteri (Nihai Tüketici)", "'Bireysel V.D.'", "Nihai Tüketici|-|11111111111"},
               {"Mağaza Müşterisi", "'Bireysel V.D.'", "Mağaza Müşterisi|-|11111111111"},
               {"Perakende Müşteri (Nihai Tüketici)", "'Kadıköy'", "Nihai Tüketici|Kadıköy|11111111111"}};
  int n = 0;
  for (const auto& c : cases) {
    exec(fmt::format("INSERT OR IGNORE INTO accounts (id, account_type, code, name, tax_number, created_at) VALUES "
                     "('acc-retail-generic', 'CUSTOMER', 'CAR-PERAKENDE', 'x', '11111111111', 1); "
                     "UPDATE accounts SET name = '{}', tax_office = {} WHERE id = 'acc-retail-generic'",
                     c.name, c.tax_office));
    ok("record_sale", args(two_line_sale("R-" + std::to_string(++n))));
    EXPECT_EQ(query_text("SELECT name || '|' || coalesce(tax_office, '-') || '|' || tax_number FROM accounts "
                         "WHERE id = 'acc-retail-generic'"),
              c.after)
        << c.name;
  }
}

TEST_F(SaleDocumentsTest, JournalFollowsTheMethodAndTheVat) {
  struct Case {
    const char* method;
    std::int64_t vat;
    const char* lines;
  } cases[] = {
      {"cash", 0, "100.01:590:0 600.01:0:590"},
      {"CARD", 98, "108.01:590:0 600.01:0:492 391.01:0:98"},
      {"POS", 98, "108.01:590:0 600.01:0:492 391.01:0:98"},
      {"credit_card", 98, "108.01:590:0 600.01:0:492 391.01:0:98"},
      {"BANK", 98, "102.01:590:0 600.01:0:492 391.01:0:98"},
      {"qr", 98, "102.01:590:0 600.01:0:492 391.01:0:98"},
      {"MIXED", 98, "108.01:590:0 600.01:0:492 391.01:0:98"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string receipt = "R-" + std::to_string(++n);
    SaleRecord s = two_line_sale(receipt, c.method);
    if (c.vat == 0) {
      // The same lines without VAT.
      for (SaleItemRecord& item : s.items) item.vat_rate = item.vat_amount = 0;
      s.total_vat = 0;
    }
    ok("record_sale", args(s));
    EXPECT_EQ(query_text("SELECT group_concat(account_code || ':' || debit || ':' || credit, ' ') FROM "
                         "(SELECT l.* FROM journal_entry_lines l WHERE l.entry_id = 'jrn-S-" + receipt +
                         "' ORDER BY l.rowid)"),
              c.lines)
        << c.method;
  }
  // Entries are numbered in their year's one sequence.
  EXPECT_EQ(query_text("SELECT entry_no FROM journal_entries WHERE id = 'jrn-S-R-7'"), "YEV-2023-00007");
}

TEST_F(SaleDocumentsTest, EntryNumberFollowsTheYearsStoredEntries) {
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 41) "
       "INSERT INTO journal_entries (id, entry_no, date, doc_type, description, total_debit, total_credit, created_at) "
       "SELECT 'j' || i, printf('YEV-2023-%05d', i), 0, 'FATURA', 'x', 0, 0, 0 FROM n");
  ok("record_sale", args(two_line_sale("R-1")));
  EXPECT_EQ(query_text("SELECT entry_no FROM journal_entries WHERE id = 'jrn-S-R-1'"), "YEV-2023-00042");
}

// The number goes on in the year's sequence whatever happened in between:
// sales that wrote no entry, a sale rolled back whole, the newest entry taken
// away; an owner change that empties the journal starts it again.
TEST_F(SaleDocumentsTest, EntryNumbersFollowTheSequenceThroughFailuresAndAReset) {
  // Sales kept without their documents, and a journal emptied by hand.
  skip_books_check();
  const auto number_of = [this](const std::string& receipt) {
    return query_text("SELECT entry_no FROM journal_entries WHERE id = 'jrn-S-" + receipt + "'");
  };
  ok("record_sale", args(two_line_sale("R-1")));
  ok("record_sale", args(two_line_sale("R-2")));
  EXPECT_EQ(number_of("R-2"), "YEV-2023-00002");

  exec("CREATE TRIGGER no_entry BEFORE INSERT ON journal_entries BEGIN SELECT RAISE(ABORT, 'yok'); END;");
  ok("record_sale", args(two_line_sale("R-3")));
  exec("DROP TRIGGER no_entry; CREATE TRIGGER lose_transaction BEFORE INSERT ON journal_entries "
       "BEGIN SELECT RAISE(ROLLBACK, 'işlem kayboldu'); END;");
  (void)fails("record_sale", args(two_line_sale("R-4")));
  exec("DROP TRIGGER lose_transaction");
  ok("record_sale", args(two_line_sale("R-5")));
  EXPECT_EQ(number_of("R-5"), "YEV-2023-00003");

  // A number once given is not given again.
  exec("DELETE FROM journal_entries WHERE id = 'jrn-S-R-5'");
  ok("record_sale", args(two_line_sale("R-6")));
  EXPECT_EQ(number_of("R-6"), "YEV-2023-00004");

  exec("INSERT INTO _system_meta (key, value, updated_at) VALUES ('owner_uid', 'sahip-a', 0)");
  auto reset = db().write([this](db::Connection& c) {
    return core::bind_local_db_tenant_job(c, core::TenantBinding{"sahip-b", "", true}, dir_.path() / "yedek");
  });
  ASSERT_TRUE(reset && *reset);
  ok("record_sale", args(two_line_sale("R-1")));
  EXPECT_EQ(number_of("R-1"), "YEV-2023-00001");
  ok("record_sale", args(two_line_sale("R-2")));
  EXPECT_EQ(number_of("R-2"), "YEV-2023-00002");
}

TEST_F(SaleDocumentsTest, AnExistingInvoiceForTheSaleStopsTheDocuments) {
  // The invoice written here by hand has no entry of its own.
  skip_books_check();
  exec("INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, "
       "taxable_total, tax_total, net_total, created_at) VALUES "
       "('inv-1', 'SALE', 'R-1', 'acc-1', 'wh-01', 0, 0, 0, 0, 0, 0), "
       "('INV-S-R-2', 'SALE', 'other', 'acc-1', 'wh-01', 0, 0, 0, 0, 0, 0)");
  ok("record_sale", args(two_line_sale("R-1")));
  ok("record_sale", args(two_line_sale("R-2")));
  EXPECT_EQ(query_text(sale_counts_sql()), "24422");
  EXPECT_EQ(query_text(document_counts_sql()), "20000");
}

// A supplier's invoice saved under the till's next receipt number is not the
// sale's invoice: the sale keeps its place in the VAT figures (counted once,
// by its own invoice or by itself) before and after past-sales invoicing.
// A sale whose documents cannot be written is kept, and its answer says
// why: the till tells the cashier it was recorded without them. A sale with
// its documents answers no reason.
TEST_F(SaleDocumentsTest, ASaleKeptWithoutItsDocumentsSaysWhy) {
  // The back office's invoice under the receipt number comes from an older
  // file (it is refused now) and has no entry; the kept sale waits for its own.
  skip_books_check();
  exec("INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, "
       "taxable_total, tax_total, net_total, status, created_at) VALUES "
       "('INV-old', 'SALE', 'R-5', 'acc-1', 'wh-01', 0, 1, 1, 0, 1, 'APPROVED', 0)");
  const auto kept = nlohmann::json::parse(ok("record_sale", args(two_line_sale("R-5"))));
  ASSERT_TRUE(kept["documents_error"].is_string()) << kept.dump();
  EXPECT_NE(kept["documents_error"].get<std::string>().find("SQLite Veritabanı Hatası: "), std::string::npos);
  EXPECT_EQ(kept["idempotency_key"], "SALE:R-5");
  EXPECT_EQ(query_int("SELECT count(*) FROM sales WHERE receipt_no = 'R-5'"), 1);
  EXPECT_EQ(query_int("SELECT count(*) FROM invoices WHERE id = 'INV-S-R-5'"), 0);
  EXPECT_EQ(query_int("SELECT count(*) FROM earchive_invoices WHERE sale_id = 'S-R-5'"), 0);

  const auto whole = nlohmann::json::parse(ok("record_sale", args(two_line_sale("R-6"))));
  EXPECT_TRUE(whole["documents_error"].is_null()) << whole.dump();
  EXPECT_EQ(query_int("SELECT count(*) FROM invoices WHERE id = 'INV-S-R-6'"), 1);
}

TEST_F(SaleDocumentsTest, AnInvoiceCarryingTheReceiptNumberIsNotTheSales) {
  exec("INSERT INTO accounts (id, account_type, code, name, created_at) VALUES ('sup', 'SUPPLIER', 'T-1', 'T', 0);"
       "INSERT OR IGNORE INTO units (id, name, code) VALUES ('unit-adet', 'Adet', 'C62');"
       "INSERT INTO products (id, code, name, unit_id, vat_rate, purchase_price, sale_price, created_at) "
       "VALUES ('p-buy', 'AL-1', 'Kumaş', 'unit-adet', 2000, 100, 200, 0)");
  const nlohmann::json purchase = {
      {"invoice_type", "PURCHASE"}, {"invoice_no", "R-2"}, {"account_id", "sup"}, {"warehouse_id", "wh-01"},
      {"issue_date", 1700000000}, {"due_date", nullptr}, {"notes", nullptr},
      {"items", {{{"product_id", "p-buy"}, {"variant_id", nullptr}, {"quantity", 1}, {"unit_price", 1000},
                  {"discount_rate", 0}, {"tax_rate", 2000}, {"title_snapshot", nullptr}, {"code_snapshot", nullptr},
                  {"barcode_snapshot", nullptr}}}}};
  ok("erp_save_invoice", nlohmann::json{{"payload", purchase}}.dump());
  ok("record_sale", args(two_line_sale("R-2")));
  // The sale has its own documents, found by the sale: the retail invoice,
  // its e-Archive row and its journal entry.
  EXPECT_EQ(query_text("SELECT invoice_type || '|' || invoice_no FROM invoices WHERE id = 'INV-S-R-2'"), "SALE|R-2");
  EXPECT_EQ(query_int("SELECT count(*) FROM earchive_invoices WHERE sale_id = 'S-R-2'"), 1);
  EXPECT_EQ(query_int("SELECT count(*) FROM journal_entries WHERE reference_id = 'INV-S-R-2'"), 1);

  const auto sale_vat = [this] {
    auto sums = db().write([](db::Connection& c) { return queries::vat_period_sums(c, 1699990000, 1700010000); });
    EXPECT_TRUE(sums) << sums.error().display();
    return sums ? sums->sales_invoices_vat + sums->pos_sales_vat : -1;
  };
  EXPECT_EQ(sale_vat(), 98);
  ok("erp_sync_past_sales");
  EXPECT_EQ(sale_vat(), 98);
  // The supplier's invoice is untouched, and the sale's money went in once.
  EXPECT_EQ(query_text("SELECT invoice_type || '|' || account_id FROM invoices WHERE invoice_no = 'R-2' AND "
                       "invoice_type = 'PURCHASE'"),
            "PURCHASE|sup");
  EXPECT_EQ(query_int("SELECT count(*) FROM cash_bank_transactions WHERE reference_id = 'R-2'"), 1);
}

TEST_F(SaleDocumentsTest, VerificationLinkValuesArePercentEncoded) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"FIS-2025_01.a~Z9", "FIS-2025_01.a~Z9"},
      {"A B&C=D?E#F/G+H%", "A%20B%26C%3DD%3FE%23F%2FG%2BH%25"},
      {"Ç-ı", "%C3%87-%C4%B1"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(sales::percent_encode(c.in), c.out) << c.in;

  sales::VerificationSettings settings{"https://dogrula.example/", "12 34"};
  EXPECT_EQ(sales::verification_url(settings, "R&1", "u-1"),
            "https://dogrula.example/fatura-dogrulama?vkn=12%2034&no=R%261&ettn=u-1");

  ok("record_sale", args(two_line_sale("K01 #7&x=1")));
  const std::string url = query_text("SELECT qr_code_url FROM earchive_invoices");
  EXPECT_NE(url.find("&no=K01%20%237%26x%3D1&ettn="), std::string::npos) << url;
}

TEST_F(SaleDocumentsTest, SettingsReachTheDocumentsThroughCommitSale) {
  auto conn = db::Connection::open(path_);
  ASSERT_TRUE(conn);
  ASSERT_TRUE(conn->exec("PRAGMA foreign_keys = ON"));
  sales::VerificationSettings settings{"https://dogrula.example", "9876543210"};
  auto event = sales::commit_sale(*conn, two_line_sale("R-1"), settings);
  ASSERT_TRUE(event) << event.error().display();
  EXPECT_EQ(query_text("SELECT substr(qr_code_url, 1, 64) FROM earchive_invoices"),
            "https://dogrula.example/fatura-dogrulama?vkn=9876543210&no=R-1&e");
}

// The stored invoice of a sale against its lines and against the e-Archive
// document issued for it later: the lines add up to the header for net, VAT
// and gross, and the document carries the same amount and VAT on every line.
class SaleInvoiceLinesTest : public SaleFixture {
 protected:
  void SetUp() override {
    SaleFixture::SetUp();
    ok("save_seller_identity", R"({"identity":)" + json::to_json(test::shop_identity()) + "}");
  }

  // Four rates and a line discount.
  static std::vector<CartLineInput> four_rate_cart() {
    return {{"a", "v1", "869v1", "Gömlek S", 35490, 3, 2000, 1111},
            {"b", "v2", "869v2", "Gömlek M", 999, 7, 1000, 0},
            {"c", "sp1", "869sp1", "Çorap", 12345, 1, 100, 45},
            {"d", "v2", "869v2", "Gömlek M", 333, 2, 0, 0}};
  }

  // "taxable/tax/total" of each stored line, in line order.
  std::vector<std::string> stored_lines(const std::string& sale_id) const {
    std::vector<std::string> out;
    for (std::size_t i = 0;; ++i) {
      const std::string id = fmt::format("INVL-{}-{}", sale_id, i);
      if (query_int("SELECT count(*) FROM invoice_items WHERE id = '" + id + "'") == 0) break;
      out.push_back(query_text("SELECT taxable_amount || '/' || tax_amount || '/' || total_amount FROM invoice_items "
                               "WHERE id = '" + id + "'"));
    }
    return out;
  }

  void expect_lines_add_up(const std::string& sale_id) const {
    const std::string invoice = "'INV-" + sale_id + "'";
    EXPECT_EQ(query_text("SELECT sum(taxable_amount) || '/' || sum(tax_amount) || '/' || sum(total_amount) FROM "
                         "invoice_items WHERE invoice_id = " + invoice),
              query_text("SELECT taxable_total || '/' || tax_total || '/' || net_total FROM invoices WHERE id = " +
                         invoice));
    EXPECT_EQ(query_int("SELECT taxable_total + tax_total - net_total FROM invoices WHERE id = " + invoice), 0);
  }

  // The document issued for the sale, with "amount/tax/amount+tax" of each
  // line, checked against the schema and for totals that add up.
  std::vector<std::string> issued_lines(const std::string& sale_id, const std::string& invoice_no) {
    const auto r = nlohmann::json::parse(ok(
        "send_earchive_invoice", nlohmann::json{{"saleId", sale_id}, {"invoiceNo", invoice_no}}.dump()));
    const std::string xml = query_text("SELECT ubl_xml FROM earchive_invoices WHERE invoice_uuid = '" +
                                       r["invoice_uuid"].get<std::string>() + "'");
    test::expect_schema_valid({xml});
    test::expect_totals_add_up(xml);
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml.c_str()));
    std::vector<std::string> out;
    for (pugi::xml_node l = doc.child("Invoice").child("cac:InvoiceLine"); l; l = l.next_sibling("cac:InvoiceLine")) {
      const std::int64_t amount = test::kurus_of(l.child("cbc:LineExtensionAmount").text().get());
      const std::int64_t tax = test::kurus_of(l.child("cac:TaxTotal").child("cbc:TaxAmount").text().get());
      out.push_back(fmt::format("{}/{}/{}", amount, tax, amount + tax));
    }
    return out;
  }
};

// Four rates, a line discount and a cart discount that leaves odd kuruş, sold
// the way the till sends it: the lines carry their share of the discount.
TEST_F(SaleInvoiceLinesTest, ACartDiscountOverSeveralRatesIsInTheStoredLines) {
  auto totals = sales::calculate_cart_totals(four_rate_cart(), 3737);
  ASSERT_TRUE(totals);
  const SaleRecord s = cart_sale("R-cart", *totals, "CARD");
  std::vector<std::string> expected;
  for (const CartLineTotals& l : totals->lines)
    expected.push_back(fmt::format("{}/{}/{}", l.taxable_amount, l.tax_amount, l.net_amount));
  ok("record_sale", args(s));

  EXPECT_EQ(query_text("SELECT gross_total || '/' || discount_total || '/' || taxable_total || '/' || tax_total || "
                       "'/' || net_total FROM invoices WHERE id = 'INV-S-R-cart'"),
            fmt::format("{}/{}/{}/{}/{}", totals->gross_total, totals->total_discount, totals->tax_exclusive_total,
                        totals->tax_total, totals->net_total));
  EXPECT_EQ(stored_lines("S-R-cart"), expected);
  expect_lines_add_up("S-R-cart");
  EXPECT_EQ(issued_lines("S-R-cart", "R-cart"), expected);
}

// A sale whose lines hold their amounts before the cart discount (as older
// records do): the invoice written with it spreads the discount over them by
// the document's rule, odd kuruş included.
TEST_F(SaleInvoiceLinesTest, LinesWithoutTheCartDiscountGetItSpreadOverThem) {
  // The sale is written here by hand, without its money.
  skip_books_check();
  const std::vector<CartLineInput> cart{
      {"a", "v1", "869v1", "Gömlek S", 10000, 1, 2000, 0},
      {"b", "v2", "869v2", "Gömlek M", 333, 3, 1000, 0},
      {"c", "v1", "869v1", "Gömlek S", 1, 1, 100, 0},
  };
  auto totals = sales::calculate_cart_totals(cart, 1001);
  ASSERT_TRUE(totals);
  SaleRecord s = cart_sale("R-old", *totals, "CASH");
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    const CartLineTotals& l = totals->lines[i];
    s.items[i].line_total = l.gross_amount;  // the VAT after the discount, the amount before it
    expected.push_back(fmt::format("{}/{}/{}", l.taxable_amount, l.tax_amount, l.net_amount));
  }
  exec(fmt::format("INSERT INTO sales (id, receipt_no, total_gross, total_vat, total_discount, payment_method, "
                   "status, created_at) VALUES ('S-R-old', 'R-old', {}, {}, {}, 'CASH', 'COMPLETED', 1700000000)",
                   s.total_gross, s.total_vat, s.total_discount));
  for (const SaleItemRecord& item : s.items) {
    exec(fmt::format("INSERT INTO sale_items (id, sale_id, variant_id, barcode, item_name, quantity, unit_price, "
                     "vat_rate, vat_amount, line_total) VALUES ('{}', 'S-R-old', '{}', '{}', '{}', {}, {}, {}, {}, {})",
                     item.id, item.variant_id, item.barcode, item.item_name, item.quantity, item.unit_price,
                     item.vat_rate, item.vat_amount, item.line_total));
  }

  auto conn = db::Connection::open(path_);
  ASSERT_TRUE(conn);
  ASSERT_TRUE(conn->exec("PRAGMA foreign_keys = ON"));
  ASSERT_TRUE(conn->exec("BEGIN IMMEDIATE"));
  const std::string warehouse = "wh-01", method = "CASH";
  const sales::VerificationSettings settings{"https://dogrula.example", "4830012345"};
  auto written = sales::post_sale_documents(
      *conn, sales::SaleDocumentsInput{s, totals->net_total, warehouse, method, 1700000000, settings});
  ASSERT_TRUE(written) << written.error().display();
  ASSERT_TRUE(conn->exec("COMMIT"));

  EXPECT_EQ(query_text("SELECT taxable_total || '/' || tax_total || '/' || net_total FROM invoices "
                       "WHERE id = 'INV-S-R-old'"),
            fmt::format("{}/{}/{}", totals->tax_exclusive_total, totals->tax_total, totals->net_total));
  EXPECT_EQ(stored_lines("S-R-old"), expected);
  expect_lines_add_up("S-R-old");
  EXPECT_EQ(issued_lines("S-R-old", "R-old"), expected);
}

// The retail invoice written at the till and the sale's e-Archive invoice
// are one document under one UUID and one number, whichever is issued first:
// the invoice page's GİB issue (and its XML download) or send_earchive_invoice.
TEST_F(SaleInvoiceLinesTest, TheRetailInvoiceIsTheSalesOneEArchiveInvoice) {
  auto totals = sales::calculate_cart_totals(four_rate_cart(), 3737);
  ASSERT_TRUE(totals);
  // Sold before the shop's identity was saved: the record's link has no VKN yet.
  exec("DELETE FROM _system_meta WHERE key = 'seller_identity'");
  for (const char* receipt : {"R-gib", "R-ea"}) {
    SaleRecord s = cart_sale(receipt, *totals, "CARD");
    for (SaleItemRecord& item : s.items) item.id = receipt + item.id;
    ok("record_sale", args(s));
  }
  EXPECT_EQ(query_int("SELECT count(*) FROM earchive_invoices WHERE qr_code_url LIKE '%vkn=&%'"), 2);
  ok("save_seller_identity", R"({"identity":)" + json::to_json(test::shop_identity()) + "}");
  const std::string everything_but_the_records =
      "SELECT group_concat(t, '|') FROM (SELECT invoice_no || gib_status || gib_uuid AS t FROM invoices UNION ALL "
      "SELECT description FROM journal_entries UNION ALL SELECT description FROM journal_entry_lines)";
  const std::string before = query_text(everything_but_the_records);

  struct Case {
    const char* receipt;
    bool gib_first;  // the invoice page's issue before send_earchive_invoice
  };
  std::vector<std::string> docs;
  for (const Case& c : {Case{"R-gib", true}, Case{"R-ea", false}}) {
    SCOPED_TRACE(c.receipt);
    const std::string sale = std::string("S-") + c.receipt, invoice = "INV-" + sale;
    const std::string uuid = query_text("SELECT gib_uuid FROM invoices WHERE id = '" + invoice + "'");
    const auto gib = [&] {
      return nlohmann::json::parse(ok("erp_issue_gib_invoice", nlohmann::json{{"invoiceId", invoice}}.dump()));
    };
    const auto send = [&] {
      return nlohmann::json::parse(ok("send_earchive_invoice", nlohmann::json{{"saleId", sale},
                                                                              {"invoiceNo", "EA-9"},
                                                                              {"customerTitle", "Kaya Tekstil"},
                                                                              {"customerTaxId", "1234567890"}}
                                                                  .dump()));
    };
    const nlohmann::json first = c.gib_first ? gib() : send();
    const nlohmann::json second = c.gib_first ? send() : gib();
    const nlohmann::json& issued = c.gib_first ? first : second;
    const nlohmann::json& sent = c.gib_first ? second : first;
    EXPECT_EQ(issued["invoice_no"], c.receipt);
    EXPECT_EQ(issued["gib_uuid"], uuid);
    EXPECT_EQ(sent["invoice_no"], c.receipt);
    EXPECT_EQ(sent["invoice_uuid"], uuid);
    EXPECT_EQ(sent["message"], "Bu satışın GİB onaylı e-Arşiv faturası zaten düzenlenmiş.");

    // One record, holding the document both answers name.
    EXPECT_EQ(query_int("SELECT count(*) FROM earchive_invoices WHERE sale_id = '" + sale + "'"), 1);
    const std::string xml = query_text("SELECT ubl_xml FROM earchive_invoices WHERE sale_id = '" + sale + "'");
    EXPECT_EQ(issued["ubl_xml"], xml);
    EXPECT_EQ(gib()["ubl_xml"], xml);
    EXPECT_EQ(sent["signed_hash"], invoicing::sha256_lower_hex(xml));
    const std::string link = "https://earsivportal.efatura.gov.tr/fatura-dogrulama?vkn=4830012345&no=" +
                             std::string(c.receipt) + "&ettn=" + uuid;
    EXPECT_EQ(sent["qr_code_url"], link);
    EXPECT_EQ(issued["qr_code_url"], link);
    EXPECT_NE(xml.find(std::string("<cbc:ID>") + c.receipt + "</cbc:ID>"), std::string::npos);
    // The first issue chose the buyer: the invoice's account, or the one sent.
    EXPECT_EQ(xml.find("<cac:PartyName><cbc:Name>Kaya Tekstil</cbc:Name></cac:PartyName>") != std::string::npos,
              !c.gib_first);
    EXPECT_EQ(query_text("SELECT customer_title FROM earchive_invoices WHERE sale_id = '" + sale + "'"),
              c.gib_first ? "Nihai Tüketici" : "Kaya Tekstil");
    EXPECT_EQ(test::expect_totals_add_up(xml).payable, totals->net_total);
    docs.push_back(xml);
  }
  test::expect_schema_valid(docs);
  // No number was drawn or carried: the invoices, their entries and lines
  // read as the till wrote them.
  EXPECT_EQ(query_text(everything_but_the_records), before);
  EXPECT_EQ(query_int("SELECT count(*) FROM _system_meta WHERE key LIKE 'gib_invoice_seq_%'"), 0);
}

}  // namespace
}  // namespace pelvaro
