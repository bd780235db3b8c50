// The journal screen: entries newest first with their lines, and the entry of
// one invoice.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/core_fixture.hpp"

namespace pelvaro {
namespace {

using json = nlohmann::ordered_json;

// Fills the journal tables with hand-written rows and checks how the two read commands order,
// filter and shape them. The rows from SetUp are shared by all the tests, and their dates,
// creation times and line amounts are chosen so that each sorting rule decides at least one
// position. Answers are parsed into ordered JSON, which keeps the keys in the order sent, so a
// dump can be compared as text.
class JournalListingsTest : public test::CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // The listings read rows written here by hand, some of them broken on
    // purpose: there are no books to keep.
    skip_books_check();
    // jrn-sale and jrn-inv share date 500, so created_at must separate them, while jrn-old has the
    // latest created_at but an early date and must not rise to the top. In jrn-inv, l6 and l8 have
    // equal debits, which leaves their order to the account code.
    exec(R"sql(
      INSERT INTO journal_entries (id, entry_no, date, doc_type, reference_id, description, total_debit, total_credit,
                                   is_balanced, created_at) VALUES
        ('jrn-sale', 'YEV-1-abc123', 500, 'SATIS', 'sale-1', 'Perakende satış', 1180, 1180, 1, 501),
        ('jrn-inv', 'YEV-2026-00002', 500, 'FATURA', 'INV-7', 'Satış faturası', 500, 500, 1, 502),
        ('jrn-old', 'YEV-2026-00003', 100, 'FATURA', NULL, 'Eski', 10, 20, 0, 900),
        ('jrn-odd', 'YEV-2026-00004', 50, 'FATURA', 'INV-8', 'Garip', 1, 1, 2, 50);
      INSERT INTO journal_entry_lines (id, entry_id, account_code, account_name, debit, credit, description) VALUES
        ('l1', 'jrn-sale', '600.01', 'Yurtiçi Satışlar Gelir Hesabı', 0, 1000, NULL),
        ('l2', 'jrn-sale', '391.01', 'Hesaplanan KDV Hesabı', 0, 180, 'KDV'),
        ('l3', 'jrn-sale', '100.01', 'Merkez TL Nakit Kasa Hesabı', 1180, 0, NULL),
        ('l4', 'jrn-inv', '600.01', 'Yurtiçi Satışlar Gelir Hesabı', 0, 500, NULL),
        ('l5', 'jrn-inv', '120.01', 'Alıcılar - Müşteri', 300, 0, NULL),
        ('l6', 'jrn-inv', '102.01', 'Bankalar / FAST Hesabı', 200, 0, NULL),
        ('l7', 'jrn-inv', '108.01', 'Bozuk', 20.5, 0, NULL),
        ('l8', 'jrn-inv', '153.01', 'Eşit borç', 200, 0, NULL);
    )sql");
  }
  // An error is reported as a test failure and gives a null JSON value, so the message names the
  // command and its arguments.
  json answer(std::string_view name, const std::string& args) {
    auto r = call(name, args);
    EXPECT_TRUE(r) << name << " " << args << ": " << (r ? "" : r.error());
    return r ? json::parse(*r) : json();
  }
  // Reduces rows to one text field so that an order can be compared as a plain list; a field that
  // is not a string throws.
  static std::vector<std::string> ids(const json& rows, const char* key = "id") {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r[key].get<std::string>());
    return out;
  }
};

TEST_F(JournalListingsTest, EntriesNewestFirstWithOrderedLines) {
  const json entries = answer("erp_list_journal_entries", "{}");
  // Sorted by date, then by created_at, both descending: 502 puts jrn-inv before jrn-sale.
  EXPECT_EQ(ids(entries), (std::vector<std::string>{"jrn-inv", "jrn-sale", "jrn-old", "jrn-odd"}));
  // Debit lines first, largest first, then by code; the credit lines by code.
  EXPECT_EQ(ids(entries[1]["lines"], "account_code"), (std::vector<std::string>{"100.01", "391.01", "600.01"}));
  // The line whose debit is stored as a real number is left out.
  EXPECT_EQ(ids(entries[0]["lines"], "id"), (std::vector<std::string>{"l5", "l6", "l8", "l4"}));
  // An entry without lines still has the key, with an empty array rather than null.
  EXPECT_EQ(entries[2]["lines"], json::array());
  EXPECT_EQ(entries[2]["is_balanced"], false);
  EXPECT_EQ(entries[2]["total_credit"], 20);
  // Only a stored 1 reads as true here; 0 and 2 both read as false.
  EXPECT_EQ(entries[3]["is_balanced"], false);  // stored 2
  // The lines are taken out of a copy, so the comparison covers the entry's own fields, their
  // order included.
  json first = entries[1];
  first.erase("lines");
  EXPECT_EQ(first.dump(), R"({"id":"jrn-sale","entry_no":"YEV-1-abc123","date":500,"doc_type":"SATIS",)"
                          R"("reference_id":"sale-1","description":"Perakende satış","total_debit":1180,)"
                          R"("total_credit":1180,"is_balanced":true,"created_at":501})");
  EXPECT_EQ(entries[1]["lines"][1].dump(), R"({"id":"l2","entry_id":"jrn-sale","account_code":"391.01",)"
                                           R"("account_name":"Hesaplanan KDV Hesabı","debit":0,"credit":180,)"
                                           R"("description":"KDV"})");
}

TEST_F(JournalListingsTest, LimitRule) {
  // Adds 120 entries to the 4 from SetUp, 124 in all. Their dates, 1001 to 1120, are later than
  // all the others.
  exec(R"sql(
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120)
    INSERT INTO journal_entries (id, entry_no, date, doc_type, description, total_debit, total_credit, created_at)
      SELECT 'bulk-' || i, 'YEV-B-' || i, 1000 + i, 'SATIS', 'toplu', 0, 0, i FROM n;
  )sql");
  struct Case {
    std::string args;
    std::size_t count;
  };
  // A missing or null limit means 100, while 0 really means none. A limit above the row count
  // returns all 124, even the largest unsigned 64-bit number, which must not be rejected or read
  // as negative.
  const std::vector<Case> cases = {
      {"{}", 100}, {R"({"limit":null})", 100}, {R"({"limit":0})", 0}, {R"({"limit":3})", 3},
      {R"({"limit":5000})", 124}, {R"({"limit":18446744073709551615})", 124},
  };
  for (const auto& c : cases) EXPECT_EQ(answer("erp_list_journal_entries", c.args).size(), c.count) << c.args;
  // The limit is applied after sorting, so a single row is the newest one, dated 1120.
  EXPECT_EQ(answer("erp_list_journal_entries", R"({"limit":1})")[0]["id"], "bulk-120");
  for (const char* bad : {R"({"limit":-1})", R"({"limit":2.5})", R"({"limit":"5"})"}) {
    EXPECT_TRUE(fails("erp_list_journal_entries", bad).starts_with("Geçersiz argüman: `limit`")) << bad;
  }
}

TEST_F(JournalListingsTest, AnUnreadableEntryFailsTheListing) {
  // SQLite keeps a blob as a blob in a text column. One such row fails the whole listing, unlike
  // the real-number debit, which only drops its line. The index in the message counts from zero:
  // description is the sixth field.
  exec("UPDATE journal_entries SET description = x'41' WHERE id = 'jrn-old'");
  EXPECT_EQ(fails("erp_list_journal_entries", "{}"),
            "SQLite Veritabanı Hatası: Invalid column type Blob at index: 5, name: description");
}

TEST_F(JournalListingsTest, InvoiceEntryIsTheListedOneOrNull) {
  const json entry = answer("erp_get_invoice_journal_entry", R"({"invoiceId":"INV-7"})");
  // Equal to the listed object as a whole, so both commands order the lines alike and leave out
  // l7.
  EXPECT_EQ(entry, answer("erp_list_journal_entries", "{}")[0]);
  // The id is matched exactly, without trimming, and finding nothing is a successful null. The
  // empty id does not match jrn-old, whose reference is NULL.
  for (const char* none : {R"({"invoiceId":"INV-9"})", R"({"invoiceId":""})", R"({"invoiceId":" INV-7"})"}) {
    EXPECT_EQ(ok("erp_get_invoice_journal_entry", none), "null") << none;
  }
  EXPECT_TRUE(fails("erp_get_invoice_journal_entry", "{}").starts_with("Geçersiz argüman: `invoiceId`"));
}

}  // namespace
}  // namespace pelvaro
