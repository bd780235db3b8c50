#include "invoicing/gib_issue.hpp"

#include <cmath>
#include <fstream>
#include <limits>

#include "invoice_test_support.hpp"
#include "invoicing/journal_numbering.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro {
namespace {

using nlohmann::json;
using test::InvoiceFixture;

std::string issue_args(const std::string& id) { return json{{"invoiceId", id}}.dump(); }

class GibIssue : public InvoiceFixture {
 protected:
  // An invoice written without the save (so without a journal entry):
  // gross 12000, discount 1200, net 10800, VAT 1800 (taxable the rest).
  void plant_invoice(const std::string& id, const std::string& no, const std::string& account,
                     std::int64_t issue_date = 1735732800, std::int64_t vat = 1800) {
    exec(fmt::format("INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, "
                     "gross_total, discount_total, taxable_total, tax_total, net_total, created_at) VALUES "
                     "('{}', 'SALE', '{}', '{}', 'wh-01', {}, 12000, 1200, {}, {}, 10800, 1)",
                     id, no, account, issue_date, 10800 - vat, vat));
  }

  void plant_line(const std::string& invoice, const std::string& id, double qty, std::int64_t taxable,
                  std::int64_t rate, std::int64_t tax, const char* name_snapshot = "NULL") {
    exec(fmt::format("INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, tax_rate, "
                     "taxable_amount, tax_amount, total_amount, name_snapshot) VALUES ('{}', '{}', 'p1', {}, 700, {}, "
                     "{}, {}, {}, {})",
                     id, invoice, qty, rate, taxable, tax, taxable + tax, name_snapshot));
  }
};

TEST_F(GibIssue, TwiceGivesTheSameAnswerAndOneEntry) {
  plant_invoice("INV-1", "A-1", "acc-c");
  plant_line("INV-1", "L1", 2.5, 6000, 2000, 1200);
  plant_line("INV-1", "L2", 1, 3000, 2000, 600, "'Özel & Ad'");
  const std::string first = ok("erp_issue_gib_invoice", issue_args("INV-1"));
  const std::string second = ok("erp_issue_gib_invoice", issue_args("INV-1"));
  EXPECT_EQ(first, second);

  const json r = json::parse(first);
  const std::string no = r["invoice_no"];
  const std::string uuid = r["gib_uuid"];
  EXPECT_EQ(no.size(), 16u);
  EXPECT_EQ(no.substr(0, 8), "PLV20250");
  EXPECT_EQ(r["gib_status"], "APPROVED");
  EXPECT_EQ(r["message"], "GİB e-Arşiv faturası ve TDHP yevmiye kaydı başarıyla oluşturuldu ve onaylandı.");
  EXPECT_EQ(r["qr_code_url"],
            "https://earsivportal.efatura.gov.tr/fatura-dogrulama?vkn=1111111111&no=" + no + "&ettn=" + uuid);
  EXPECT_EQ(query_text("SELECT gib_status || invoice_no || gib_uuid || status FROM invoices WHERE id = 'INV-1'"),
            "APPROVED" + no + uuid + "APPROVED");

  const json& e = r["journal_entry"];
  EXPECT_EQ(e["id"], "jrn-INV-1");
  EXPECT_EQ(e["entry_no"], "YEV-2025-00001");
  EXPECT_EQ(e["doc_type"], "FATURA");
  EXPECT_EQ(e["description"], no + " No'lu Satış Faturası (GİB e-Arşiv) - Müşteri A");
  EXPECT_EQ(e["is_balanced"], true);
  ASSERT_EQ(e["lines"].size(), 3u);
  EXPECT_EQ(e["lines"][0]["debit"], 10800);
  EXPECT_EQ(e["lines"][1]["credit"], 1800);
  EXPECT_EQ(e["lines"][2]["credit"], 9000);
  EXPECT_EQ(query_int("SELECT count(*) FROM journal_entries"), 1);
  EXPECT_EQ(query_int("SELECT count(*) FROM earchive_invoices") + query_int("SELECT count(*) FROM outbox_events"), 0);

  const std::string xml = r["ubl_xml"];
  for (const char* piece : {"<cbc:IssueDate>2025-01-01</cbc:IssueDate>", "<cbc:IssueTime>12:00:00</cbc:IssueTime>",
                            "<cbc:PaymentMeansCode>10</cbc:PaymentMeansCode>",
                            "<cbc:PayableAmount currencyID=\"TRY\">108.00</cbc:PayableAmount>",
                            "<cbc:TaxExclusiveAmount currencyID=\"TRY\">90.00</cbc:TaxExclusiveAmount>",
                            "<cbc:InvoicedQuantity unitCode=\"C62\">3</cbc:InvoicedQuantity>",
                            "<cbc:PriceAmount currencyID=\"TRY\">20.00</cbc:PriceAmount>",
                            "<cbc:Name>Özel &amp; Ad</cbc:Name>", "<cbc:Name>Gömlek</cbc:Name>",
                            "<cbc:StreetName>Merkez Mah.</cbc:StreetName>", "<cbc:FirstName>Müşteri A</cbc:FirstName>"})
    EXPECT_NE(xml.find(piece), std::string::npos) << piece;
  test::TempDir dir;
  std::ofstream(dir.file("g.xml"), std::ios::binary) << xml;
  EXPECT_EQ(test::run_process({"/usr/bin/xmllint", "--noout", dir.file("g.xml")}).exit_code, 0);
}

TEST_F(GibIssue, NumbersUuidsAndBuyers) {
  struct Case {
    const char* no;
    bool kept;
    const char* tax_number;  // SQL literal
    const char* address;     // SQL literal
    const char* scheme_and_id;
    bool company;
    const char* street;
  };
  const Case cases[] = {
      {"GIB2024000000123", true, "' 1234567890 '", "NULL", "\"VKN\">1234567890<", true, "Merkez Mah."},
      {"PLV2025000000001", true, "'12345678901'", "''", "\"TCKN\">12345678901<", false, ""},
      {"GIB123", false, "'12345'", "'Bağdat Cad.'", "\"TCKN\">11111111111<", false, "Bağdat Cad."},
      {"gib2024000000123", false, "''", "NULL", "\"TCKN\">11111111111<", false, "Merkez Mah."},
      {"A-1", false, "NULL", "NULL", "\"TCKN\">11111111111<", false, "Merkez Mah."},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = "INV-" + std::to_string(++n);
    const std::string acc = "acc-" + std::to_string(n);
    exec(fmt::format("INSERT INTO accounts (id, account_type, code, name, tax_number, address, created_at) VALUES "
                     "('{}', 'CUSTOMER', 'K{}', 'Alıcı', {}, {}, 1)",
                     acc, n, c.tax_number, c.address));
    // New numbers come from the clock's second: one issue year per case keeps
    // them apart.
    const std::int64_t issued = n * 400 * 86400;
    const std::string year = invoicing::journal_year(issued);
    plant_invoice(id, c.no, acc, issued);
    const json r = json::parse(ok("erp_issue_gib_invoice", issue_args(id)));
    const std::string no = r["invoice_no"];
    if (c.kept) {
      EXPECT_EQ(no, c.no);
    } else {
      EXPECT_EQ(no.substr(0, 8), "PLV" + year + "0") << c.no;
      EXPECT_EQ(no.size(), 16u);
    }
    const std::string xml = r["ubl_xml"];
    EXPECT_NE(xml.find(std::string("<cbc:ID schemeID=") + c.scheme_and_id), std::string::npos) << c.no;
    EXPECT_EQ(xml.find("<cac:PartyName><cbc:Name>Alıcı</cbc:Name></cac:PartyName>") != std::string::npos, c.company);
    EXPECT_NE(xml.find(std::string("<cbc:StreetName>") + c.street + "</cbc:StreetName>"), std::string::npos);
    // No lines: no InvoiceLine, still an entry.
    EXPECT_EQ(xml.find("cac:InvoiceLine"), std::string::npos);
    EXPECT_EQ(r["journal_entry"]["entry_no"], fmt::format("YEV-{}-{:05}", year, n));
  }

  // A stored UUID is reused exactly; a blank one is replaced.
  exec("UPDATE invoices SET gib_uuid = ' kept ' WHERE id = 'INV-1'");
  exec("UPDATE invoices SET gib_uuid = '   ' WHERE id = 'INV-2'");
  EXPECT_EQ(json::parse(ok("erp_issue_gib_invoice", issue_args("INV-1")))["gib_uuid"], " kept ");
  EXPECT_EQ(json::parse(ok("erp_issue_gib_invoice", issue_args("INV-2")))["gib_uuid"].get<std::string>().size(), 36u);
}

TEST_F(GibIssue, AnInvoiceSavedEarlierKeepsItsEntry) {
  const std::string id = save(invoice("SALE", "S-100", "acc-c", {line("p1", 11800)}));
  const json r = json::parse(ok("erp_issue_gib_invoice", issue_args(id)));
  EXPECT_EQ(r["journal_entry"]["description"], "S-100 No'lu Satış Faturası - Müşteri A");
  EXPECT_EQ(query_int("SELECT count(*) FROM journal_entries"), 1);
  // VAT 0: two lines of the net total.
  plant_invoice("INV-Z", "Z-1", "acc-c", 0, 0);
  const json z = json::parse(ok("erp_issue_gib_invoice", issue_args("INV-Z")));
  ASSERT_EQ(z["journal_entry"]["lines"].size(), 2u);
  EXPECT_EQ(z["journal_entry"]["lines"][1]["credit"], 10800);
}

TEST_F(GibIssue, FailuresChangeNothing) {
  EXPECT_EQ(fails("erp_issue_gib_invoice", issue_args("nope")),
            "Kayıt Bulunamadı: Fatura bulunamadı: nope");
  plant_invoice("INV-1", "A-1", "acc-c");
  exec("PRAGMA foreign_keys = OFF; UPDATE invoices SET account_id = 'gone' WHERE id = 'INV-1'");
  EXPECT_EQ(fails("erp_issue_gib_invoice", issue_args("INV-1")),
            "Kayıt Bulunamadı: Cari hesap bulunamadı: gone");
  exec("UPDATE invoices SET account_id = 'acc-c' WHERE id = 'INV-1'");

  // The computed entry number is taken: the issue fails and the invoice
  // keeps its old number and status.
  exec("INSERT INTO journal_entries (id, entry_no, date, doc_type, description, total_debit, total_credit, "
       "created_at) VALUES ('other', 'YEV-2025-00002', 0, 'MAHSUP', 'x', 0, 0, 0)");
  EXPECT_NE(fails("erp_issue_gib_invoice", issue_args("INV-1")).find("SQLite Veritabanı Hatası: UNIQUE"),
            std::string::npos);
  EXPECT_EQ(query_text("SELECT invoice_no || gib_status || COALESCE(gib_uuid, '-') FROM invoices"), "A-1NOT_SENT-");
}

TEST(GibIssueQuantity, RoundedAndNeverBelowOne) {
  struct Case {
    double in;
    std::int64_t out;
  };
  for (const auto& c : {Case{0.4, 1}, Case{1.5, 2}, Case{2.5, 3}, Case{-3, 1}, Case{std::nan(""), 1},
                        Case{1e300, std::numeric_limits<std::int64_t>::max()}})
    EXPECT_EQ(invoicing::earchive_line_quantity(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace pelvaro
