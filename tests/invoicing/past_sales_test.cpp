/*
 * Checks how erp_sync_past_sales turns completed sales into an invoice with its items, an
 * e-Archive row and a journal entry. Sales are planted straight into the tables, the command is
 * run through ok or fails, and plain SQL reads back what it wrote. Several tests run it again, to
 * show that invoiced sales are skipped and that sales held back are picked up once the obstacle is
 * gone. Others issue or queue an e-Archive invoice first, and the last one starts the headless
 * host as a process.
 */
#include <nlohmann/json.hpp>

#include "json/json.hpp"
#include "sale_seed.hpp"
#include "ubl_check.hpp"
#include "support/inspect_db.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"
#include "support/zone_scope.hpp"

namespace pelvaro {
namespace {

using nlohmann::json;
using test::SeedItem;
using test::SeedSale;
using PastSales = test::SaleSeedFixture;

// The command answers a bare JSON integer, the number of sales invoiced in that run.
std::int64_t synced(const std::string& answer) { return json::parse(answer).get<std::int64_t>(); }

// A sale without item rows. The receipt number is "R-" plus the id, and tests rely on that form
// when they look for R-S-3 or collide with R-S-6.
SeedSale bare_sale(const std::string& id, std::string method, std::int64_t gross, std::int64_t vat,
                   std::int64_t created_at = 1735732800) {
  SeedSale s;
  s.id = id;
  s.receipt_no = "R-" + id;
  s.total_gross = gross;
  s.total_vat = vat;
  s.payment_method = std::move(method);
  s.created_at = created_at;
  return s;
}

// Reads five row counts as one string, in the order invoices, invoice items, e-Archive invoices,
// journal entries, journal lines, so a single comparison shows which table gained or lost rows.
std::string documents_count_sql() {
  return "SELECT (SELECT count(*) FROM invoices) || '/' || (SELECT count(*) FROM invoice_items) || '/' || "
         "(SELECT count(*) FROM earchive_invoices) || '/' || (SELECT count(*) FROM journal_entries) || '/' || "
         "(SELECT count(*) FROM journal_entry_lines)";
}

TEST_F(PastSales, EachCompletedSaleIsInvoicedOnce) {
  // Sets the local zone for the whole test; the year in the entry number of S-1 depends on it, as
  // its time is 22:30 UTC on 31 December 2024.
  const test::IstanbulTime zone;
  SeedSale first = three_line_sale("S-1", "R-1");
  first.total_discount = 100;
  first.created_at = 1735684200;  // 01:30 on 1 January 2025 in Türkiye, still 2024 in UTC
  plant(first);
  SeedSale mixed = bare_sale("S-2", "cash", 500, 0);
  // Variant v9 exists, but its model t9 has no row in products, so this line has to fall back to
  // the generic product.
  mixed.items = {{"v9", 2, 250, 0, 0, 500, "Katalog dışı", "869-9"}};
  plant(mixed);
  plant(bare_sale("S-3", "CREDIT_CARD", 300, 50));  // no lines
  plant(bare_sale("S-4", "VERESIYE", 100, 0));
  // Six sales are planted and this one is cancelled, which is why the run below answers 5.
  SeedSale cancelled = bare_sale("S-5", "CASH", 100, 10);
  cancelled.status = "CANCELLED";
  plant(cancelled);
  plant(bare_sale("S-6", "CASH", 100, 10));
  // The purchase invoice takes the number R-S-6, the same as the receipt number of sale S-6. The
  // seller identity is stored as JSON text under its key, without going through the command that
  // saves it.
  exec("INSERT INTO accounts (id, account_type, code, name, created_at) VALUES ('sup', 'SUPPLIER', 'T1', 'T', 1);"
       "INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, "
       "taxable_total, tax_total, net_total, created_at) VALUES ('P-1', 'PURCHASE', 'R-S-6', 'sup', 'wh-02', 1, 1, 1, "
       "0, 1, 1);"
       // The shop's saved identity gives the verification link its VKN.
       "INSERT INTO _system_meta (key, value, updated_at) VALUES ('seller_identity', "
       "'{\"legal_name\":\"Moda Butik\",\"tax_number\":\"4830012345\",\"tax_office\":\"Kadıköy\"}', 1)");

  // S-6 is invoiced too: its documents are found by the sale, not by the
  // number a supplier's invoice also carries.
  EXPECT_EQ(synced(ok("erp_sync_past_sales")), 5);
  // Six invoices are the five new ones and the purchase P-1, which has no items. The seven items
  // are three for S-1 and one each for S-2, S-3, S-4 and S-6. The thirteen journal lines are 3 + 2
  // + 3 + 2 + 3, as the two sales without VAT get no VAT line.
  EXPECT_EQ(query_text(documents_count_sql()), "6/7/5/5/13");

  // The invoice of S-1 with its three lines (each under its stock code) and its e-Archive
  // row, which holds no document until the invoice is issued.
  EXPECT_EQ(query_text("SELECT invoice_type || invoice_no || account_id || warehouse_id || issue_date || due_date || "
                       "gross_total || '|' || discount_total || '|' || taxable_total || '|' || tax_total || '|' || "
                       "net_total || status || gib_status || notes FROM invoices WHERE id = 'INV-S-1'"),
            "SALER-1acc-retail-genericwh-0117356842001735684200"
            "1000|100|740|160|900APPROVEDAPPROVEDGeçmiş Satış Faturası - Ödeme: CASH");
  // The discount of 100 comes off the taxable amounts. With the lines' VAT of 59, 39 and 62 kept,
  // 354 - 59 - 35 = 260, 236 - 39 - 24 = 173 and 410 - 62 - 41 = 307, and the shares 35 + 24 + 41
  // make 100. The third line finds product sp1 although its variant row points to model t9,
  // because the variant id is itself a product id.
  EXPECT_EQ(query_text("SELECT group_concat(id || ':' || product_id || ':' || COALESCE(variant_id, '-') || ':' || "
                       "quantity || ':' || tax_rate || ':' || taxable_amount || ':' || code_snapshot || ':' || "
                       "barcode_snapshot, ' ') FROM (SELECT * FROM invoice_items WHERE invoice_id = 'INV-S-1' "
                       "ORDER BY id)"),
            "INVL-S-1-0:t1:v1:1.0:2000:260:M1-S:8690000000011 INVL-S-1-1:t1:v2:2.0:2000:173:M1-M:8690000000028 "
            "INVL-S-1-2:sp1:sp1:4.0:1000:307:SP1-V:8690000000035");
  // The sale's discount is spread over the lines: they add up to the invoice.
  EXPECT_EQ(query_text("SELECT sum(taxable_amount) || '|' || sum(tax_amount) || '|' || sum(total_amount) FROM "
                       "invoice_items WHERE invoice_id = 'INV-S-1'"),
            "740|160|900");
  // The UUID is made during the run, so it is read back and then expected in the e-Archive id and
  // in the verification link.
  const std::string uuid = query_text("SELECT gib_uuid FROM invoices WHERE id = 'INV-S-1'");
  EXPECT_EQ(query_text("SELECT id || '|' || invoice_no || '|' || customer_title || '|' || total_payable || '|' || "
                       "status || '|' || ubl_xml || '|' || qr_code_url || '|' || created_at FROM earchive_invoices "
                       "WHERE sale_id = 'S-1'"),
            "einv-" + uuid + "|R-1|Nihai Tüketici|900|APPROVED||"
                "https://earsivportal.efatura.gov.tr/fatura-dogrulama?vkn=4830012345&no=R-1&ettn=" + uuid +
                "|1735684200");

  // Journal: oldest first, the year of the local date (S-1 falls on 1 January
  // in Istanbul, still 2024 in UTC), the debit by method.
  EXPECT_EQ(query_text("SELECT group_concat(entry_no || ':' || reference_id || ':' || total_debit, ' ') FROM "
                       "(SELECT * FROM journal_entries ORDER BY entry_no)"),
            "YEV-2025-00001:INV-S-1:900 YEV-2025-00002:INV-S-2:500 YEV-2025-00003:INV-S-3:300 "
            "YEV-2025-00004:INV-S-4:100 YEV-2025-00005:INV-S-6:100");
  // The method is written as the sale stores it, here in lower case, although the entry is booked
  // as cash all the same.
  EXPECT_EQ(query_text("SELECT description FROM journal_entries WHERE id = 'jrn-S-2'"),
            "R-S-2 No'lu Satış Faturası (cash)");
  struct Lines {
    const char* entry;
    const char* expected;
  };
  // The debit account follows the payment method: 100.01 for cash in either case, 108.01 for
  // CREDIT_CARD, 120.01 for VERESIYE. The credits split the paid amount into 600.01 without VAT
  // and 391.01 for the VAT, so 900 = 740 + 160. A sale with no VAT has no 391.01 line.
  for (const auto& l : {Lines{"jrn-S-1", "100.01:900:0 600.01:0:740 391.01:0:160"},
                        Lines{"jrn-S-2", "100.01:500:0 600.01:0:500"},
                        Lines{"jrn-S-3", "108.01:300:0 600.01:0:250 391.01:0:50"},
                        Lines{"jrn-S-4", "120.01:100:0 600.01:0:100"}}) {
    // Ordering by rowid gives the lines in the order they were written, so the debit is also
    // checked to come first.
    EXPECT_EQ(query_text(fmt::format("SELECT group_concat(account_code || ':' || debit || ':' || credit, ' ') FROM "
                                     "(SELECT * FROM journal_entry_lines WHERE entry_id = '{}' ORDER BY "
                                     "rowid)",
                                     l.entry)),
              l.expected);
  }
  // The pattern asks for a digit after jrnl-, a line index from 0 to 2 and six lower-case hex
  // digits; all three lines of S-1 have to match.
  EXPECT_EQ(query_int("SELECT count(*) FROM journal_entry_lines WHERE entry_id = 'jrn-S-1' AND "
                      "id GLOB 'jrnl-[0-9]*-[012]-[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]'"),
            3);

  // S-2's variant belongs to no product; S-3 had no lines.
  EXPECT_EQ(query_text("SELECT product_id || ':' || COALESCE(variant_id, '-') || ':' || name_snapshot FROM "
                       "invoice_items WHERE invoice_id = 'INV-S-2'"),
            "prod-generic:v9:Katalog dışı");
  // A sale without lines gets one made-up item of quantity 1 priced at the whole 300. Its 250 and
  // 50 are the sale's own totals, so the invoice still agrees with the sale.
  EXPECT_EQ(query_text("SELECT id || ':' || product_id || ':' || quantity || ':' || unit_price || ':' || tax_rate || "
                       "':' || taxable_amount || ':' || tax_amount || ':' || total_amount || ':' || name_snapshot || "
                       "':' || code_snapshot FROM invoice_items WHERE invoice_id = 'INV-S-3'"),
            "INVL-S-3-0:prod-generic:1.0:300:1000:250:50:300:Perakende Satış Kalemi:URUN-GENERIC");

  // Nothing else of the sales is touched, and a second run finds nothing.
  EXPECT_EQ(query_int("SELECT count(*) FROM outbox_events") + query_int("SELECT count(*) FROM account_transactions") +
                query_int("SELECT current_balance FROM accounts WHERE id = 'acc-retail-generic'"),
            0);
  // The sales already have their invoices, so the second run answers 0 and the row counts stay as
  // they were.
  EXPECT_EQ(synced(ok("erp_sync_past_sales")), 0);
  EXPECT_EQ(query_text(documents_count_sql()), "6/7/5/5/13");
}

TEST_F(PastSales, NothingToDoStillEnsuresTheFixedRows) {
  // Takes the default mark off every warehouse, so the run has to use its fallback.
  exec("UPDATE warehouses SET is_default = 0");
  // The run invoices nothing here, yet the generic customer account must exist afterwards.
  EXPECT_EQ(synced(ok("erp_sync_past_sales")), 0);
  EXPECT_EQ(query_text("SELECT name FROM accounts WHERE id = 'acc-retail-generic'"), "Nihai Tüketici");
  // No active default warehouse: the invoices go to wh-01. A sale without
  // lines is invoiced on the generic product, the one the till uses.
  plant(bare_sale("S-1", "CASH", 100, 0));
  EXPECT_EQ(synced(ok("erp_sync_past_sales")), 1);
  EXPECT_EQ(query_text("SELECT warehouse_id FROM invoices"), "wh-01");
  EXPECT_EQ(query_text("SELECT product_type || ':' || code || ':' || name FROM products WHERE id = 'prod-generic'"),
            "SIMPLE:URUN-GENERIC:Muhtelif / Tanımsız Ürün");
}

TEST_F(PastSales, AnUnreadableItemRowHoldsItsSaleBack) {
  SeedSale broken = bare_sale("S-1", "CASH", 200, 0);
  // Two good lines of 100 each; only the second is spoiled below, so the test shows that one bad
  // line holds back the whole sale.
  broken.items = {{"v1", 1, 100, 0, 0, 100}, {"v2", 1, 100, 0, 0, 100}};
  plant(broken);
  plant(bare_sale("S-2", "CASH", 100, 0));
  // SQLite keeps text it cannot convert even in a numeric column, so the row is stored but its
  // quantity cannot be read as a number. The id S-1-1 is the second line, as plant numbers lines
  // from 0.
  exec("UPDATE sale_items SET quantity = 'bir' WHERE id = 'S-1-1'");
  // The other sale is invoiced; the one held back is reported, never passed over in silence.
  EXPECT_EQ(fails("erp_sync_past_sales"),
            "Doğrulama Hatası: 1 geçmiş satış faturalandı; 1 satış faturalanamadı, sonraki çalıştırmada yeniden "
            "denenecek: " + query_text("SELECT receipt_no FROM sales WHERE id = 'S-1'") + " (satış kalemi okunamadı)");
  EXPECT_EQ(query_int("SELECT count(*) FROM invoices WHERE id = 'INV-S-2'"), 1);
  EXPECT_EQ(query_int("SELECT count(*) FROM invoices WHERE id = 'INV-S-1'"), 0);
  exec("UPDATE sale_items SET quantity = 1 WHERE id = 'S-1-1'");
  // Only the repaired sale is left to do, because S-2 kept its invoice even though the earlier run
  // ended in an error.
  EXPECT_EQ(synced(ok("erp_sync_past_sales")), 1);
  EXPECT_EQ(query_int("SELECT count(*) FROM invoice_items WHERE invoice_id = 'INV-S-1'"), 2);
}

TEST_F(PastSales, AnExistingEntryGetsNoLines) {
  plant(bare_sale("S-1", "CASH", 100, 10));
  plant(bare_sale("S-2", "CASH", 100, 10));
  // The two rows block a new entry in different ways: the first has the id the run would use for
  // S-1, the second has another id but refers to the invoice of S-2.
  exec("INSERT INTO journal_entries (id, entry_no, date, doc_type, reference_id, description, total_debit, "
       "total_credit, created_at) VALUES ('jrn-S-1', 'YEV-X-1', 0, 'SATIS', NULL, 'eski', 5, 5, 0), "
       "('other', 'YEV-X-2', 0, 'SATIS', 'INV-S-2', 'eski', 5, 5, 0)");
  EXPECT_EQ(synced(ok("erp_sync_past_sales")), 2);
  EXPECT_EQ(query_int("SELECT count(*) FROM invoices"), 2);
  // Both sales get their invoice, item and e-Archive row, but the journal still holds just the two
  // old entries, and no lines are added under them.
  EXPECT_EQ(query_text(documents_count_sql()), "2/2/2/2/0");
}

// A number a stored entry of the year carries is never drawn again; a sale
// whose entry cannot be written is left for a later run, and the run goes on.
TEST_F(PastSales, StoredEntryNumbersAreNotDrawnAgain) {
  plant(bare_sale("S-1", "CASH", 100, 10));
  // One second later than S-1, so the order in which the two draw their numbers is fixed.
  plant(bare_sale("S-2", "CASH", 100, 10, 1735732801));
  exec("INSERT INTO journal_entries (id, entry_no, date, doc_type, description, total_debit, total_credit, "
       "created_at) VALUES ('other', 'YEV-2025-00003', 0, 'MAHSUP', 'x', 0, 0, 0)");
  EXPECT_EQ(synced(ok("erp_sync_past_sales")), 2);
  // Only one entry was stored, so a plain count would have given 00002. The numbers go on after
  // the highest one of the year, 00003, and come out as 00004 and 00005.
  EXPECT_EQ(query_text("SELECT group_concat(entry_no, ' ') FROM (SELECT entry_no FROM journal_entries "
                       "WHERE id <> 'other' ORDER BY entry_no)"),
            "YEV-2025-00004 YEV-2025-00005");

  plant(bare_sale("S-3", "CASH", 100, 10));
  plant(bare_sale("S-4", "CASH", 100, 10, 1735732802));
  // Lets just the journal insert of S-3 fail. S-3 is older than S-4, and the run takes the oldest
  // first, so the failure comes before the sale that must still succeed.
  exec("CREATE TRIGGER no_s3 BEFORE INSERT ON journal_entries WHEN NEW.id = 'jrn-S-3' "
       "BEGIN SELECT RAISE(ABORT, 'yok'); END;");
  EXPECT_EQ(fails("erp_sync_past_sales"), "Doğrulama Hatası: 1 geçmiş satış faturalandı; 1 satış faturalanamadı, "
                                          "sonraki çalıştırmada yeniden denenecek: R-S-3 (SQLite Veritabanı Hatası: yok)");
  // S-3 has no invoice at all: what was written for it before the journal insert failed is gone,
  // which is what lets a later run start it afresh.
  EXPECT_EQ(query_text("SELECT group_concat(id, ' ') FROM (SELECT id FROM invoices ORDER BY id)"),
            "INV-S-1 INV-S-2 INV-S-4");
  exec("DROP TRIGGER no_s3");
  EXPECT_EQ(synced(ok("erp_sync_past_sales")), 1);
  EXPECT_EQ(query_int("SELECT count(*) FROM invoices WHERE id = 'INV-S-3'"), 1);
}

// A past sale's invoice is the sale's one e-Archive invoice: one issued for
// the sale before keeps its UUID and number, and the GİB issue of either
// invoice answers the sale's document, valid and adding up to what was paid.
TEST_F(PastSales, TheInvoiceIsTheSalesOneEArchiveInvoice) {
  // The namespace is spelled out because json alone means nlohmann::json here.
  ok("save_seller_identity", R"({"identity":)" + pelvaro::json::to_json(test::shop_identity()) + "}");
  for (const char* id : {"S-1", "S-2"}) {
    SeedSale s = three_line_sale(id, std::string("R") + id);
    // A discount of 101 cannot be shared over 354, 236 and 410 without rounding, so the documents
    // must still add up after it. What was paid is 1000 - 101 = 899.
    s.total_discount = 101;
    plant(s);
  }
  // Only S-1 is issued before the run. It must keep EA-1, while S-2 takes its receipt number RS-2.
  const json sent = json::parse(ok("send_earchive_invoice", R"({"saleId":"S-1","invoiceNo":"EA-1"})"));
  // A sale that already has an e-Archive invoice still counts as not yet invoiced.
  EXPECT_EQ(synced(ok("erp_sync_past_sales")), 2);

  EXPECT_EQ(query_text("SELECT group_concat(sale_id || ':' || invoice_no || ':' || status, ' ') FROM "
                       "(SELECT * FROM earchive_invoices ORDER BY sale_id)"),
            "S-1:EA-1:APPROVED S-2:RS-2:APPROVED");
  EXPECT_EQ(query_text("SELECT invoice_no || '|' || gib_uuid FROM invoices WHERE id = 'INV-S-1'"),
            "EA-1|" + sent["invoice_uuid"].get<std::string>());
  // The journal text uses the number the invoice ended up with, EA-1, not the receipt number RS-1.
  EXPECT_EQ(query_text("SELECT description FROM journal_entries WHERE id = 'jrn-S-1'"),
            "EA-1 No'lu Satış Faturası (CASH)");

  std::vector<std::string> docs;
  for (const char* id : {"S-1", "S-2"}) {
    SCOPED_TRACE(id);
    const std::string invoice = std::string("INV-") + id;
    const json r = json::parse(ok("erp_issue_gib_invoice", json{{"invoiceId", invoice}}.dump()));
    EXPECT_EQ(r["invoice_no"], query_text("SELECT invoice_no FROM earchive_invoices WHERE sale_id = '" +
                                          std::string(id) + "'"));
    // Issuing returns the same document as the sale's e-Archive row holds afterwards, so both ways
    // to the invoice lead to one text.
    EXPECT_EQ(r["ubl_xml"], query_text("SELECT ubl_xml FROM earchive_invoices WHERE sale_id = '" + std::string(id) +
                                       "'"));
    docs.push_back(r["ubl_xml"]);
    const auto sums = test::expect_totals_add_up(docs.back());
    EXPECT_EQ(sums.payable, 899);
    // Ties the document to the stored items: its tax-exclusive amount is the sum of their taxable
    // amounts, here 899 - 160 = 739.
    EXPECT_EQ(sums.tax_exclusive,
              query_int("SELECT sum(taxable_amount) FROM invoice_items WHERE invoice_id = '" + invoice + "'"));
  }
  test::expect_schema_valid(docs);
  // Issuing both invoices added no e-Archive rows: one per sale remains.
  EXPECT_EQ(query_int("SELECT count(*) FROM earchive_invoices"), 2);
}

// A sale whose e-Archive invoice waits in the queue keeps it as its one
// invoice too: the past sale's invoice takes it, and once sent it is the
// one approved invoice of the sale, answered by the GİB issue.
TEST_F(PastSales, AQueuedEArchiveInvoiceIsTheSalesOneInvoice) {
  ok("save_seller_identity", R"({"identity":)" + pelvaro::json::to_json(test::shop_identity()) + "}");
  plant(three_line_sale("S-1", "RS-1"));
  // The offline flag leaves the invoice QUEUED, with its UUID and number already given.
  const json queued =
      json::parse(ok("send_earchive_invoice", R"({"saleId":"S-1","invoiceNo":"EA-1","simulateOffline":true})"));
  const std::string uuid = queued["invoice_uuid"];
  EXPECT_EQ(synced(ok("erp_sync_past_sales")), 1);
  const std::string rows_sql = "SELECT group_concat(invoice_uuid || ':' || invoice_no || ':' || status, ' ') FROM "
                               "earchive_invoices WHERE sale_id = 'S-1'";
  // The run takes over the number and UUID but neither sends the queued row nor adds a second one.
  EXPECT_EQ(query_text(rows_sql), uuid + ":EA-1:QUEUED");
  EXPECT_EQ(query_text("SELECT invoice_no || '|' || gib_uuid FROM invoices WHERE id = 'INV-S-1'"), "EA-1|" + uuid);

  // Asks for another number, EA-2, on purpose: the waiting invoice is sent under its own UUID and
  // EA-1, and the new number is ignored.
  const json sent = json::parse(ok("send_earchive_invoice", R"({"saleId":"S-1","invoiceNo":"EA-2"})"));
  EXPECT_EQ(sent["invoice_uuid"], uuid);
  EXPECT_EQ(sent["status"], "APPROVED");
  EXPECT_EQ(query_text(rows_sql), uuid + ":EA-1:APPROVED");
  const json gib = json::parse(ok("erp_issue_gib_invoice", R"({"invoiceId":"INV-S-1"})"));
  EXPECT_EQ(gib["invoice_no"], "EA-1");
  EXPECT_EQ(gib["gib_uuid"], uuid);
  EXPECT_EQ(gib["ubl_xml"], query_text("SELECT ubl_xml FROM earchive_invoices WHERE sale_id = 'S-1'"));
  EXPECT_EQ(synced(ok("erp_sync_past_sales")), 0);
  EXPECT_EQ(query_int("SELECT count(*) FROM earchive_invoices"), 1);
  // Queueing, syncing, sending and issuing together leave a single outbox event for the e-Archive
  // invoice.
  EXPECT_EQ(query_int("SELECT count(*) FROM outbox_events WHERE aggregate_type = 'EARSIV_INVOICE'"), 1);
}

// The headless host invoices past sales by itself at start, silently.
TEST(PastSalesAtStart, ServeInvoicesThemOnce) {
  test::TempDir dir;
  const std::string db = dir.file("pelvaro.db");
  ASSERT_EQ(test::run_cli(db, {"migrate"}).exit_code, 0);
  // S-1 has one catalog line and S-2 has none, so the start-up run meets both kinds of sale.
  test::inspect_exec(db,
                     "INSERT INTO product_templates (id, model_code, name, base_price, tax_rate, attributes, "
                     "created_at) VALUES ('t1', 'M1', 'Gömlek', 1, 1, '[]', 0);"
                     "INSERT INTO product_variants (id, template_id, sku, attribute_values, created_at) VALUES "
                     "('v1', 't1', 'S1', '{}', 0);"
                     "INSERT INTO sales (id, receipt_no, total_gross, total_vat, payment_method, created_at) VALUES "
                     "('S-1', 'R-1', 590, 90, 'CASH', 1700000000), ('S-2', 'R-2', 100, 0, 'CARD', 1700000001);"
                     "INSERT INTO sale_items (id, sale_id, variant_id, barcode, item_name, quantity, unit_price, "
                     "vat_rate, vat_amount, line_total) VALUES ('i1', 'S-1', 'v1', 'b', 'Gömlek', 1, 590, 1800, 90, "
                     "590);");
  // The second start works on the same database and must leave the same two invoices and two
  // entries.
  for (int run = 0; run < 2; ++run) {
    auto r = test::run_cli(db, {"serve", "--seconds", "0.5"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // Leaving off the first letter catches both "Fatura" and "fatura" in the log.
    EXPECT_EQ(r.err.find("atura"), std::string::npos) << r.err;
    EXPECT_EQ(test::inspect_text(db, "SELECT group_concat(id, ',') FROM (SELECT id FROM invoices ORDER BY id)"),
              "INV-S-1,INV-S-2");
    EXPECT_EQ(test::inspect_int(db, "SELECT count(*) FROM journal_entries"), 2);
  }
  // A one-shot call does not run it: the command does.
  test::inspect_exec(db, "INSERT INTO sales (id, receipt_no, total_gross, total_vat, payment_method, created_at) "
                         "VALUES ('S-3', 'R-3', 100, 0, 'CASH', 1700000002)");
  // Any other command would do here; S-3 must still be without an invoice after it.
  EXPECT_EQ(test::run_cli(db, {"call", "erp_list_invoices"}).exit_code, 0);
  EXPECT_EQ(test::inspect_int(db, "SELECT count(*) FROM invoices"), 2);
  EXPECT_EQ(test::run_cli(db, {"call", "erp_sync_past_sales"}).out, "1\n");
}

}  // namespace
}  // namespace pelvaro
