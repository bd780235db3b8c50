/*
 * Drives the command erp_issue_gib_invoice and checks its answer, the XML document and the rows
 * left in the database. Invoices arrive by one of two paths: planted straight into the tables,
 * where no journal entry exists until the issue posts one, or saved through the fixture, where an
 * entry already stands and must be replaced. The number, the journal entry and the yearly counters
 * have to change together, so several refusals are followed by reads that show the old state. A
 * seller identity must be stored before an issue, and within a year the order of issue decides
 * both the numbers and the dates still allowed.
 */
#include "invoicing/gib_issue.hpp"

#include <ctime>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "invoice_test_support.hpp"
#include "ledger/journal.hpp"
#include "invoicing/seller_identity.hpp"
#include "json/json.hpp"
#include "ubl_check.hpp"

namespace pelvaro {
namespace {

using nlohmann::json;
using test::InvoiceFixture;

// The id goes through the JSON library instead of string joining, so quotes or backslashes in it
// would be escaped.
std::string issue_args(const std::string& id) { return json{{"invoiceId", id}}.dump(); }


// Adds a stored seller and raw SQL writers to the invoice fixture. The planters bypass the save,
// so each test has to keep header and lines consistent itself: the default header holds 9000
// taxable and 1800 VAT, and the lines planted under it should sum to that.
class GibIssue : public InvoiceFixture {
 protected:
  // The base set-up comes first because the command below already needs the fixture. Without a
  // stored identity every issue is refused, which RefusalsChangeNothing shows by deleting it. The
  // call is spelled pelvaro::json because plain json means the nlohmann type here.
  void SetUp() override {
    InvoiceFixture::SetUp();
    ok("save_seller_identity", R"({"identity":)" + pelvaro::json::to_json(test::shop_identity()) + "}");
  }

  // An invoice written without the save (so without a journal entry):
  // gross 12000, discount 1200, net 10800, VAT 1800 (taxable the rest).
  void plant_invoice(const std::string& id, const std::string& no, const std::string& account,
                     std::int64_t issue_date = 1735732800, std::int64_t vat = 1800, const char* type = "SALE") {
    // The statement names neither gib_status nor gib_uuid, so a planted invoice starts with the
    // table's defaults, NOT_SENT and no UUID. The net total stays 10800 and the taxable total
    // gives way to the VAT: 1800 leaves 9000, 0 leaves 10800. The default date is noon UTC on
    // 2025-01-01, which puts the invoice in the 2025 series.
    exec(fmt::format("INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, "
                     "gross_total, discount_total, taxable_total, tax_total, net_total, created_at) VALUES "
                     "('{}', '{}', '{}', '{}', 'wh-01', {}, 12000, 1200, {}, {}, 10800, 1)",
                     id, type, no, account, issue_date, 10800 - vat, vat));
  }

  // Rates are in hundredths of a percent: 6000 taxable at 2000 gives 6000 * 2000 / 10000 = 1200
  // tax. The name snapshot is inserted as an SQL literal, so a text must bring its own quotes, and
  // the default NULL leaves the line without a name of its own.
  void plant_line(const std::string& invoice, const std::string& id, double qty, std::int64_t taxable,
                  std::int64_t rate, std::int64_t tax, const char* name_snapshot = "NULL") {
    // The unit price is a fixed 700 that does not fit the amounts, which shows where the
    // document's price comes from: 2.5 units with 6000 taxable are expected at 24.00, that is 6000
    // / 2.5 = 2400 hundredths, not 7.00.
    exec(fmt::format("INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, tax_rate, "
                     "taxable_amount, tax_amount, total_amount, name_snapshot) VALUES ('{}', '{}', 'p1', {}, 700, {}, "
                     "{}, {}, {}, {})",
                     id, invoice, qty, rate, taxable, tax, taxable + tax, name_snapshot));
  }

  // The name is wrapped in quotes here, so an apostrophe in it must be doubled by the caller. Tax
  // number and address are whole SQL literals instead, which lets a test tell NULL from an empty
  // string.
  void add_buyer(const std::string& id, const std::string& name, const char* tax_number_sql,
                 const char* address_sql = "NULL") {
    exec(fmt::format("INSERT INTO accounts (id, account_type, code, name, tax_number, address, created_at) VALUES "
                     "('{}', 'CUSTOMER', 'K-{}', '{}', {}, {}, 1)",
                     id, id, name, tax_number_sql, address_sql));
  }
};

// The second call must find the invoice already issued and answer from what was stored, drawing no
// new number and posting no second entry. The lines sum to the header, 6000 + 3000 = 9000 taxable
// and 1200 + 600 = 1800 VAT.
TEST_F(GibIssue, TwiceGivesTheSameAnswerAndOneEntry) {
  plant_invoice("INV-1", "A-1", "acc-c");
  plant_line("INV-1", "L1", 2.5, 6000, 2000, 1200);
  plant_line("INV-1", "L2", 1, 3000, 2000, 600, "'Özel & Ad'");
  json first = json::parse(ok("erp_issue_gib_invoice", issue_args("INV-1")));
  json second = json::parse(ok("erp_issue_gib_invoice", issue_args("INV-1")));
  // The document issued is the one answered again, byte for byte.
  const std::string xml = first["ubl_xml"];
  // The document is compared first and then taken out of both answers, so the next comparison
  // covers the remaining fields. The copy in xml was made before the removal and serves all later
  // checks; r below no longer holds the document.
  EXPECT_EQ(xml, second["ubl_xml"]);
  first.erase("ubl_xml");
  second.erase("ubl_xml");
  EXPECT_EQ(first, second);

  const json& r = first;
  const std::string no = r["invoice_no"];
  const std::string uuid = r["gib_uuid"];
  EXPECT_EQ(no, "PLV2025000000001");
  EXPECT_EQ(r["gib_status"], "APPROVED");
  EXPECT_EQ(r["message"], "GİB e-Arşiv faturası ve TDHP yevmiye kaydı başarıyla oluşturuldu ve onaylandı.");
  EXPECT_EQ(r["qr_code_url"],
            "https://earsivportal.efatura.gov.tr/fatura-dogrulama?vkn=4830012345&no=" + no + "&ettn=" + uuid);
  // Joining the columns checks four of them in one read. A NULL in any of them would make the
  // whole text NULL, so this also proves that each was filled in.
  EXPECT_EQ(query_text("SELECT gib_status || invoice_no || gib_uuid || status FROM invoices WHERE id = 'INV-1'"),
            "APPROVED" + no + uuid + "APPROVED");

  const json& e = r["journal_entry"];
  EXPECT_EQ(e["id"], "jrn-INV-1");
  EXPECT_EQ(e["entry_no"], "YEV-2025-00001");
  EXPECT_EQ(e["doc_type"], "FATURA");
  EXPECT_EQ(e["description"], no + " No'lu Satış Faturası (GİB e-Arşiv) - Müşteri A");
  EXPECT_EQ(e["is_balanced"], true);
  // The buyer's debit of 10800 comes first, then the VAT and the sales credit, 1800 + 9000. The
  // size is asserted, not just expected, because the lines after it index into the array.
  ASSERT_EQ(e["lines"].size(), 3u);
  EXPECT_EQ(e["lines"][0]["debit"], 10800);
  EXPECT_EQ(e["lines"][1]["credit"], 1800);
  EXPECT_EQ(e["lines"][2]["credit"], 9000);
  EXPECT_EQ(query_int("SELECT count(*) FROM journal_entries"), 1);
  // Counts cannot be negative, so a sum of 0 means that both tables are empty: issuing queues
  // nothing there.
  EXPECT_EQ(query_int("SELECT count(*) FROM earchive_invoices") + query_int("SELECT count(*) FROM outbox_events"), 0);

  for (const char* piece : {"<cbc:ProfileID>EARSIVFATURA</cbc:ProfileID>", "<cbc:CustomizationID>TR1.2</cbc:CustomizationID>",
                            "<cbc:IssueDate>2025-01-01</cbc:IssueDate>",
                            // A back-office invoice is on the buyer's account.
                            "<cbc:PaymentMeansCode>1</cbc:PaymentMeansCode>",
                            "<cbc:PayableAmount currencyID=\"TRY\">108.00</cbc:PayableAmount>",
                            "<cbc:TaxExclusiveAmount currencyID=\"TRY\">90.00</cbc:TaxExclusiveAmount>",
                            "<cbc:InvoicedQuantity unitCode=\"C62\">2.5</cbc:InvoicedQuantity>",
                            "<cbc:PriceAmount currencyID=\"TRY\">24.00</cbc:PriceAmount>",
                            "<cbc:Name>Özel &amp; Ad</cbc:Name>", "<cbc:Name>Gömlek</cbc:Name>",
                            "<cbc:Name>Deniz Giyim Tekstil Ltd. Şti.</cbc:Name>",
                            "<cbc:FirstName>Müşteri</cbc:FirstName>", "<cbc:FamilyName>A</cbc:FamilyName>"})
    EXPECT_NE(xml.find(piece), std::string::npos) << piece;
  // The account holds no address: the buyer has none, never a made-up one.
  const std::string buyer = xml.substr(xml.find("<cac:AccountingCustomerParty>"));
  // The search is cut off at the closing tag of the customer party, since the seller's own address
  // elsewhere in the document would otherwise match.
  EXPECT_EQ(buyer.substr(0, buyer.find("</cac:AccountingCustomerParty>")).find("cac:PostalAddress"), std::string::npos);
  // The issue time is the moment of issue, a time of day.
  EXPECT_TRUE(std::regex_search(xml, std::regex("<cbc:IssueTime>[0-2][0-9]:[0-5][0-9]:[0-5][0-9]</cbc:IssueTime>")));
  // The header stores a discount of 1200, but the amounts of the lines are already net of it. An
  // allowance in the document's totals would take it off a second time, and 108.00 would no longer
  // follow from 90.00 plus 18.00.
  EXPECT_EQ(xml.find("AllowanceTotalAmount"), std::string::npos);
  test::expect_schema_valid({xml});
  EXPECT_EQ(test::expect_totals_add_up(xml).payable, 10800);
}

// Each row combines a saved number with a buyer's tax number and address. Ten digits make a
// company with a VKN, eleven a person with a TCKN, and anything else, such as 12345, an empty text
// or NULL, falls back to a person with 11111111111.
TEST_F(GibIssue, NumbersUuidsAndBuyers) {
  struct Case {
    const char* no;
    bool kept;
    const char* tax_number;  // SQL literal
    const char* address;     // SQL literal
    const char* scheme_and_id;
    bool company;
    const char* street;  // none: the account holds no address
  };
  // The first tax number carries blanks that must be trimmed before its digits are counted. The
  // two kept numbers name 2024 and 2025 although their invoices are dated in the 1970s, so a
  // number is kept for its form and not for matching the year of issue.
  const Case cases[] = {
      {"GIB2024000000123", true, "' 1234567890 '", "NULL", "\"VKN\">1234567890<", true, nullptr},
      {"PLV2025000000001", true, "'12345678901'", "''", "\"TCKN\">12345678901<", false, nullptr},
      {"GIB123", false, "'12345'", "'Bağdat Cad.'", "\"TCKN\">11111111111<", false, "Bağdat Cad."},
      {"gib2024000000123", false, "''", "NULL", "\"TCKN\">11111111111<", false, nullptr},
      {"A-1", false, "NULL", "NULL", "\"TCKN\">11111111111<", false, nullptr},
  };
  int n = 0;
  std::vector<std::string> docs;
  for (const auto& c : cases) {
    const std::string id = "INV-" + std::to_string(++n);
    const std::string acc = "acc-" + std::to_string(n);
    add_buyer(acc, "Alıcı", c.tax_number, c.address);
    // One issue year per case: each year's sequence starts at 1.
    const std::int64_t issued = n * 400 * 86400;
    // Steps of 400 days are longer than any year, so no two cases share one: n = 1 falls in
    // February 1971 and n = 5 in June 1975. The year is taken from the ledger's own function,
    // because the invoice number and the entry number are both expected to carry it.
    const std::string year = ledger::journal_year(issued);
    plant_invoice(id, c.no, acc, issued);
    plant_line(id, id + "-L", 3, 9000, 2000, 1800);
    const json r = json::parse(ok("erp_issue_gib_invoice", issue_args(id)));
    const std::string no = r["invoice_no"];
    EXPECT_EQ(no, c.kept ? std::string(c.no) : "PLV" + year + "000000001") << c.no;
    const std::string xml = r["ubl_xml"];
    docs.push_back(xml);
    // The expected piece ends with the opening bracket of the closing tag, so the identifier must
    // match in full; a blank left after 1234567890 would fail here.
    EXPECT_NE(xml.find(std::string("<cbc:ID schemeID=") + c.scheme_and_id), std::string::npos) << c.no;
    // Both comparisons are between booleans, so they also demand absence: a company must not
    // appear as a first name, nor a person as a party name.
    EXPECT_EQ(xml.find("<cac:PartyName><cbc:Name>Alıcı</cbc:Name></cac:PartyName>") != std::string::npos, c.company);
    EXPECT_EQ(xml.find("<cbc:FirstName>Alıcı</cbc:FirstName>") != std::string::npos, !c.company);
    if (c.street) {
      EXPECT_NE(xml.find(std::string("<cbc:StreetName>") + c.street + "</cbc:StreetName>"), std::string::npos);
    }
    // The seller's street, and the buyer's only where the account holds one.
    EXPECT_EQ(xml.find("<cbc:StreetName>") != xml.rfind("<cbc:StreetName>"), c.street != nullptr);
    EXPECT_EQ(xml.find("Merkez"), std::string::npos);
    EXPECT_EQ(r["journal_entry"]["entry_no"], fmt::format("YEV-{}-00001", year));
  }
  test::expect_schema_valid(docs);

  // A stored UUID is reused exactly; a blank one is replaced.
  exec("UPDATE invoices SET gib_uuid = ' kept ' WHERE id = 'INV-1'");
  // Both invoices are already issued at this point, so a repeated issue is what reads the changed
  // column. Blanks around a stored value are part of it, while a value of nothing but blanks
  // counts as none.
  exec("UPDATE invoices SET gib_uuid = '   ' WHERE id = 'INV-2'");
  EXPECT_EQ(json::parse(ok("erp_issue_gib_invoice", issue_args("INV-1")))["gib_uuid"], " kept ");
  EXPECT_EQ(json::parse(ok("erp_issue_gib_invoice", issue_args("INV-2")))["gib_uuid"].get<std::string>().size(), 36u);
}

// Invoices as the save writes them: quantities 0.5 and 3, every rate, a line
// discount, person, company and final-consumer buyers, hostile names.
TEST_F(GibIssue, EveryIssuedDocumentIsValidAndAddsUp) {
  // The loop below issues to these buyers in a fixed order, and the checks after it rely on the
  // position: docs[1] is the company and docs[3] the final consumer. The hostile name holds an
  // apostrophe, a CDATA end and text that already looks escaped; the schema check at the end
  // covers it.
  add_buyer("acc-person", "Ayşe Yılmaz", "'12345678901'");
  add_buyer("acc-company", "Mavi & Yeşil \"Tekstil\" <A.Ş.>", "'1234567890'", "'Atatürk Cad. No: 3'");
  add_buyer("acc-hostile", "O''Neil ]]> &amp;", "NULL");
  exec("INSERT INTO accounts (id, account_type, code, name, tax_number, created_at) VALUES "
       "('acc-final', 'CUSTOMER', 'K-F', 'Nihai Tüketici', '11111111111', 1)");
  // The five lines mix the rates of 20, 10, 1 and 0 percent with a half unit and a discounted
  // line, so rounding and grouping by rate both come into play when the totals are added up.
  json items = json::array({line("p1", 32645, 2, 0, 2000), line("p2", 4599, 0.5, 0, 1000), line("p1", 999, 3, 0, 100),
                            line("p2", 12000, 1, 0, 0), line("p1", 10000, 3, 1250, 2000)});
  std::vector<std::string> docs;
  for (const char* acc : {"acc-person", "acc-company", "acc-hostile", "acc-final"}) {
    SCOPED_TRACE(acc);
    const std::string id = save(invoice("SALE", std::string("S-") + acc, acc, items));
    const json r = json::parse(ok("erp_issue_gib_invoice", issue_args(id)));
    docs.push_back(r["ubl_xml"]);
    const auto sums = test::expect_totals_add_up(docs.back());
    // The sums come from the document's text and the expected values from the saved rows, both in
    // hundredths. A document that adds up by itself but has drifted from the books by one
    // hundredth would fail here.
    EXPECT_EQ(sums.payable, query_int("SELECT net_total FROM invoices WHERE id = '" + id + "'"));
    EXPECT_EQ(sums.tax, query_int("SELECT tax_total FROM invoices WHERE id = '" + id + "'"));
    EXPECT_EQ(sums.tax_exclusive, query_int("SELECT sum(taxable_amount) FROM invoice_items WHERE invoice_id = '" + id + "'"));
    for (const char* q : {">2<", ">0.5<", ">3<"})
      EXPECT_NE(docs.back().find(std::string("unitCode=\"C62\"") + q), std::string::npos) << q;
  }
  EXPECT_NE(docs[1].find("<cac:PartyName><cbc:Name>Mavi &amp; Yeşil &quot;Tekstil&quot; &lt;A.Ş.&gt;</cbc:Name>"),
            std::string::npos);
  // The final consumer is a person, "Nihai" "Tüketici", and no party name.
  EXPECT_EQ(docs[3].find("<cbc:Name>Nihai Tüketici</cbc:Name>"), std::string::npos);
  EXPECT_NE(docs[3].find("<cbc:FirstName>Nihai</cbc:FirstName>"), std::string::npos);
  EXPECT_NE(docs[3].find("<cbc:FamilyName>Tüketici</cbc:FamilyName>"), std::string::npos);
  EXPECT_NE(docs[3].find("<cbc:ID schemeID=\"TCKN\">11111111111</cbc:ID>"), std::string::npos);
  test::expect_schema_valid(docs);
}

// An invoice of 01:30 on the 1st in Istanbul is dated the 1st, and its
// number comes from that year; the issue time is the moment of issue.
TEST_F(GibIssue, DatesAreTheShopsLocalTime) {
  // The given moment is 22:30 UTC on 2024-12-31. Without the Istanbul zone the date and the
  // number's series would both fall in 2024, so the zone has to be in place before the issue.
  const test::IstanbulTime zone;
  plant_invoice("INV-1", "A-1", "acc-c", 1735684200);
  plant_line("INV-1", "L1", 3, 9000, 2000, 1800);
  // The command reads the clock itself, so its exact second is unknown. The two readings bracket
  // the call, and the time of every second from the first to the last is accepted. Formatting each
  // one separately keeps this right when the call runs across a minute or midnight.
  const std::int64_t before = std::time(nullptr);
  const json r = json::parse(ok("erp_issue_gib_invoice", issue_args("INV-1")));
  const std::int64_t after = std::time(nullptr);
  const std::string xml = r["ubl_xml"];
  EXPECT_EQ(r["invoice_no"], "PLV2025000000001");
  EXPECT_NE(xml.find("<cbc:IssueDate>2025-01-01</cbc:IssueDate>"), std::string::npos);
  std::set<std::string> times;
  for (std::int64_t t = before; t <= after; ++t) times.insert(invoicing::sale_issue_moment(t).time);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(xml, m, std::regex("<cbc:IssueTime>([^<]*)</cbc:IssueTime>")));
  EXPECT_TRUE(times.contains(m[1].str())) << m[1].str();
}

// Numbers and dates of a series run the same way: an invoice dated after
// today, or before the series' last one, is refused and left as it was.
TEST_F(GibIssue, DatesRunWithTheNumbers) {
  // INV-F is tried first and INV-A then opens the 2025 series, which gives INV-B and INV-C a last
  // date to be measured against. The four dates are a week ahead, June 1st, April 22nd, and one
  // hour before INV-A.
  const test::IstanbulTime zone;
  const std::int64_t june_first = 1748772000;  // 2025-06-01 13:00 in Istanbul
  const std::string state = "SELECT group_concat(invoice_no || gib_status, ',') FROM invoices ORDER BY id";
  plant_invoice("INV-F", "F-1", "acc-c", std::time(nullptr) + 7 * 86400);
  plant_invoice("INV-A", "A-1", "acc-c", june_first);
  plant_invoice("INV-B", "B-1", "acc-c", june_first - 40 * 86400);
  plant_invoice("INV-C", "C-1", "acc-c", june_first - 3600);  // the same day, earlier
  for (const char* id : {"INV-F", "INV-A", "INV-B", "INV-C"}) plant_line(id, std::string(id) + "-L", 1, 9000, 2000, 1800);

  EXPECT_EQ(fails("erp_issue_gib_invoice", issue_args("INV-F")), "Doğrulama Hatası: Fatura tarihi bugünden sonra olamaz.");
  EXPECT_EQ(json::parse(ok("erp_issue_gib_invoice", issue_args("INV-A")))["invoice_no"], "PLV2025000000001");
  // Taken after INV-A was issued, so the comparison below isolates what the refused INV-B might
  // have changed.
  const std::string before = query_text(state);
  EXPECT_EQ(fails("erp_issue_gib_invoice", issue_args("INV-B")),
            "Doğrulama Hatası: Fatura tarihi (22.04.2025) bu serinin son faturasının tarihinden önce olamaz: "
            "PLV2025000000001 numaralı fatura 01.06.2025 tarihli. Faturayı bu tarihte ya da sonrasında düzenleyin.");
  EXPECT_EQ(query_text(state), before);
  // The counter must still stand at 1 after the refusal. Had INV-B used up a number, INV-C would
  // get 3 and leave a gap in the series. INV-C passes although it is an hour earlier than INV-A,
  // because days are compared and not seconds.
  EXPECT_EQ(query_int("SELECT count(*) FROM _system_meta WHERE key = 'gib_invoice_seq_2025' AND value = '1'"), 1);
  EXPECT_EQ(json::parse(ok("erp_issue_gib_invoice", issue_args("INV-C")))["invoice_no"], "PLV2025000000002");
  EXPECT_EQ(query_text("SELECT invoice_no || gib_status FROM invoices WHERE id = 'INV-F'"), "F-1NOT_SENT");
  EXPECT_EQ(query_int("SELECT count(*) FROM journal_entries"), 2);
}

// Shows that a series has neither duplicates nor gaps, first with calls in turn and then with
// calls at once. Fifty distinct numbers running from 1 to 50 leave no room for either.
TEST_F(GibIssue, FiftyIssuesFiftyNumbers) {
  for (int i = 0; i < 50; ++i) {
    const std::string id = fmt::format("INV-{}", i);
    plant_invoice(id, fmt::format("T-{}", i), "acc-c");
    plant_line(id, id + "-L", 1, 9000, 2000, 1800);
  }
  std::set<std::string> numbers;
  for (int i = 0; i < 50; ++i)
    numbers.insert(json::parse(ok("erp_issue_gib_invoice", issue_args(fmt::format("INV-{}", i))))["invoice_no"]);
  // The set sorts as text, which matches the numeric order only because the sequence part is
  // padded to nine digits; its first and last elements are therefore the lowest and highest
  // numbers.
  EXPECT_EQ(numbers.size(), 50u);
  EXPECT_EQ(*numbers.begin(), "PLV2025000000001");
  EXPECT_EQ(*numbers.rbegin(), "PLV2025000000050");

  // Fifty more, all at once from fifty callers.
  for (int i = 50; i < 100; ++i) {
    const std::string id = fmt::format("INV-{}", i);
    plant_invoice(id, fmt::format("T-{}", i), "acc-c");
    plant_line(id, id + "-L", 1, 9000, 2000, 1800);
  }
  // Sized before the threads start, so each caller writes its own element and the vector never
  // reallocates; no lock is needed.
  std::vector<core::Outcome> outcomes(50);
  std::vector<std::thread> callers;
  for (int i = 0; i < 50; ++i)
    callers.emplace_back([this, i, &outcomes] {
      outcomes[i] = call("erp_issue_gib_invoice", issue_args(fmt::format("INV-{}", 50 + i)));
    });
  // All threads are joined before any assertion. A failed ASSERT returns from the test, and
  // destroying a thread that can still be joined would end the whole process.
  for (auto& t : callers) t.join();
  for (const auto& o : outcomes) {
    ASSERT_TRUE(o) << o.error();
    numbers.insert(json::parse(*o)["invoice_no"]);
  }
  EXPECT_EQ(numbers.size(), 100u);
  EXPECT_EQ(*numbers.rbegin(), "PLV2025000000100");
  EXPECT_EQ(query_int("SELECT count(DISTINCT invoice_no) FROM invoices WHERE invoice_no LIKE 'PLV2025%'"), 100);
}

// The invoice's new number replaces the saved one in its account movement,
// its journal entry and lines: the statement and the list show one number.
TEST_F(GibIssue, TheNewNumberReachesStatementJournalAndList) {
  // Goes through the save, so a journal entry and an account movement exist under the draft number
  // before the issue. That number lacks the e-archive form and must be replaced.
  const std::string id = save(invoice("SALE", "VRS202613096229", "acc-c", {line("p1", 11800)}));
  const json r = json::parse(ok("erp_issue_gib_invoice", issue_args(id)));
  const std::string no = r["invoice_no"];
  EXPECT_EQ(no, "PLV2025000000001");
  // The wording stays that of the save, without the "(GİB e-Arşiv)" found on entries that the
  // issue posts for planted invoices.
  EXPECT_EQ(r["journal_entry"]["description"], no + " No'lu Satış Faturası - Müşteri A");
  // The journal is never rewritten: the save's entry under the draft number
  // stands reversed, and the invoice's entry is posted again under the new
  // one, with the same amounts.
  EXPECT_EQ(query_text("SELECT group_concat(description, '|') FROM (SELECT description FROM journal_entries "
                       "ORDER BY rowid)"),
            "VRS202613096229 No'lu Satış Faturası - Müşteri A|İptal: YEV-2025-00001 - VRS202613096229 No'lu Satış "
            "Faturası - Müşteri A|" + no + " No'lu Satış Faturası - Müşteri A");
  // The left side adds up every entry by account, the right side reads the live entry alone. They
  // agree only if the reversal cancels the first entry exactly. The left query has no filter by
  // invoice, so this must run before INV-Z is planted below.
  EXPECT_EQ(query_text("SELECT group_concat(account_code || ':' || (debit - credit), ' ') FROM (SELECT "
                       "account_code, SUM(debit) AS debit, SUM(credit) AS credit FROM journal_entry_lines "
                       "GROUP BY account_code ORDER BY account_code)"),
            query_text("SELECT group_concat(account_code || ':' || (debit - credit), ' ') FROM (SELECT "
                       "l.account_code, l.debit, l.credit FROM journal_entry_lines l WHERE l.entry_id = '" +
                       r["journal_entry"]["id"].get<std::string>() + "' ORDER BY l.account_code)"));
  const std::string live_lines = query_text(
      "SELECT group_concat(description, '|') FROM journal_entry_lines WHERE entry_id = '" +
      r["journal_entry"]["id"].get<std::string>() + "'");
  EXPECT_EQ(live_lines.find("VRS"), std::string::npos) << live_lines;
  EXPECT_NE(live_lines.find("Fatura Borcu: " + no), std::string::npos) << live_lines;

  const json statement = json::parse(ok("erp_get_account_statement", R"({"accountId":"acc-c"})"));
  // One movement, not two or three: unlike the journal, the account movement is changed in place.
  ASSERT_EQ(statement.size(), 1u);
  EXPECT_EQ(statement[0]["description"], no + " No'lu Satış Faturası");
  const std::string statement_texts = query_text("SELECT group_concat(description, '|') FROM account_transactions");
  EXPECT_EQ(statement_texts.find("VRS"), std::string::npos) << statement_texts;
  const json list = json::parse(ok("erp_list_invoices"));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["invoice_no"], no);
  EXPECT_EQ(ok("erp_list_invoices").find("VRS"), std::string::npos);

  // VAT 0: two lines of the net total.
  plant_invoice("INV-Z", "Z-1", "acc-c", 0, 0);
  // Dated at the epoch, so INV-Z belongs to the 1970 series and is not held back by the later date
  // of the 2025 invoice. With no VAT the taxable amount equals the net total, and the VAT line is
  // left out instead of being posted as 0.
  plant_line("INV-Z", "Z-L", 1, 10800, 0, 0);
  const json z = json::parse(ok("erp_issue_gib_invoice", issue_args("INV-Z")));
  ASSERT_EQ(z["journal_entry"]["lines"].size(), 2u);
  EXPECT_EQ(z["journal_entry"]["lines"][1]["credit"], 10800);
}

TEST_F(GibIssue, RefusalsChangeNothing) {
  EXPECT_EQ(fails("erp_issue_gib_invoice", issue_args("nope")),
            "Kayıt Bulunamadı: Fatura bulunamadı: nope");
  plant_invoice("INV-1", "A-1", "acc-c");
  plant_line("INV-1", "L1", 1, 9000, 2000, 1800);
  // Foreign keys are switched off so that the invoice can point to an account that does not exist;
  // the row is mended before its later uses.
  exec("PRAGMA foreign_keys = OFF; UPDATE invoices SET account_id = 'gone' WHERE id = 'INV-1'");
  EXPECT_EQ(fails("erp_issue_gib_invoice", issue_args("INV-1")),
            "Kayıt Bulunamadı: Cari hesap bulunamadı: gone");
  exec("UPDATE invoices SET account_id = 'acc-c' WHERE id = 'INV-1'");

  // A supplier's invoice is not the shop's to issue: it stays as saved.
  const std::string purchase = save(invoice("PURCHASE", "MT-2026-001", "acc-s", {line("p1", 11800)}));
  // COALESCE is needed because a NULL UUID would turn the whole joined text into NULL. The
  // expected ending "-1" is not a negative number: the dash stands for the missing UUID and the 1
  // counts the entry that saving the purchase posted.
  const std::string before = query_text("SELECT invoice_no || gib_status || COALESCE(gib_uuid, '-') || "
                                        "(SELECT count(*) FROM journal_entries) FROM invoices WHERE id = '" +
                                        purchase + "'");
  EXPECT_EQ(fails("erp_issue_gib_invoice", issue_args(purchase)),
            "Doğrulama Hatası: Alış faturası GİB e-Arşiv faturası olarak düzenlenemez: yalnızca satış faturaları "
            "GİB'e gönderilir. Tedarikçinin faturası olduğu gibi kaldı.");
  EXPECT_EQ(query_text("SELECT invoice_no || gib_status || COALESCE(gib_uuid, '-') || "
                       "(SELECT count(*) FROM journal_entries) FROM invoices WHERE id = '" +
                       purchase + "'"),
            before);
  EXPECT_EQ(before, "MT-2026-001NOT_SENT-1");

  // An invoice without lines makes no document.
  plant_invoice("INV-E", "E-1", "acc-c");
  EXPECT_EQ(fails("erp_issue_gib_invoice", issue_args("INV-E")),
            "Doğrulama Hatası: Kalemi olmayan fatura e-Arşiv faturası olarak düzenlenemez.");

  // The entry number the year's counter gives is taken (planted by hand):
  // the issue fails and the invoice keeps its old number and status, and the
  // year's sequence is not used up.
  exec("INSERT INTO journal_entries (id, entry_no, date, doc_type, description, total_debit, total_credit, "
       "created_at) VALUES ('other', 'YEV-2025-00003', 0, 'MAHSUP', 'x', 0, 0, 0);"
       "INSERT OR REPLACE INTO _system_meta (key, value, updated_at) VALUES ('journal_seq_2025', '2', 0)");
  // The counter stands at 2, so the next entry number is 3, which the planted row already holds.
  // The journal insert fails on it, and everything the issue has done by then must be undone with
  // it.
  EXPECT_NE(fails("erp_issue_gib_invoice", issue_args("INV-1")).find("SQLite Veritabanı Hatası: Bu kimlik ya da numara başka bir kayıtta zaten kullanılıyor"),
            std::string::npos);
  EXPECT_EQ(query_text("SELECT invoice_no || gib_status || COALESCE(gib_uuid, '-') FROM invoices WHERE id = 'INV-1'"),
            "A-1NOT_SENT-");
  // No issue has succeeded in this test, so not even a counter row may exist for any year.
  EXPECT_EQ(query_int("SELECT count(*) FROM _system_meta WHERE key LIKE 'gib_invoice_seq_%'"), 0);

  // Without the shop's identity no invoice is issued.
  exec("DELETE FROM journal_entries WHERE id = 'other'; DELETE FROM _system_meta WHERE key = 'seller_identity'");
  // The clashing entry is gone as well, which leaves the missing identity as the cause of this
  // refusal.
  EXPECT_EQ(fails("erp_issue_gib_invoice", issue_args("INV-1")),
            std::string("Doğrulama Hatası: ") + std::string(invoicing::kSellerMissingText));
  EXPECT_EQ(query_text("SELECT invoice_no || gib_status FROM invoices WHERE id = 'INV-1'"), "A-1NOT_SENT");
}

TEST_F(GibIssue, TheSellerIdentityIsCheckedAndStoredTrimmed) {
  // This identity and the next one also lack a tax office, yet the message names the malformed
  // number: the digit counts are reported ahead of the empty office.
  EXPECT_EQ(fails("save_seller_identity", R"({"identity":{"legal_name":"A","tax_number":"12345"}})"),
            "Doğrulama Hatası: Vergi kimlik numarası 10 haneli VKN ya da 11 haneli TCKN olmalıdır.");
  EXPECT_EQ(fails("save_seller_identity", R"({"identity":{"legal_name":"A","mersis_no":"12"}})"),
            "Doğrulama Hatası: Mersis numarası 16 haneli olmalıdır.");
  // Without a tax office the identity is refused, and the one stored stays.
  EXPECT_EQ(fails("save_seller_identity", R"({"identity":{"legal_name":"Kaya Butik","tax_number":"12345678901","tax_office":"  "}})"),
            "Doğrulama Hatası: Vergi dairesi boş olamaz: işletmenin bağlı olduğu vergi dairesini girin.");
  // Still the name stored by SetUp, so none of the three refused saves wrote anything.
  EXPECT_EQ(json::parse(ok("get_seller_identity"))["legal_name"], "Deniz Giyim Tekstil Ltd. Şti.");
  const json saved = json::parse(ok(
      "save_seller_identity", R"({"identity":{"legal_name":" Kaya Butik ","tax_number":"12345678901 ","tax_office":" Moda "}})"));
  EXPECT_EQ(saved["legal_name"], "Kaya Butik");
  EXPECT_EQ(saved["tax_number"], "12345678901");
  EXPECT_EQ(saved["tax_office"], "Moda");
  // The command's answer must be what was stored, trimmed values included, and not an echo of the
  // input.
  EXPECT_EQ(json::parse(ok("get_seller_identity")), saved);
}

}  // namespace
}  // namespace pelvaro
