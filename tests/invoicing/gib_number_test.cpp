/*
 * Exercises the parts that issuing an invoice is built from, without the command around them: the
 * test for the number's form, the yearly counter, the choice of UUID and the journal posting. The
 * number and posting functions work on a connection given by the caller, here one opened on the
 * fixture's database file. Posting does not tolerate a repeat, so a caller has to ask first
 * whether an entry exists for the invoice.
 */
#include "invoicing/gib_number.hpp"

#include "invoice_test_support.hpp"
#include "ledger/journal.hpp"

namespace pelvaro {
namespace {

using nlohmann::json;
using test::InvoiceFixture;

// Three capital letters, the year and at least nine digits are kept; ten digits pass too.
// "XPLV202500000001" is also 16 characters long, so length alone does not decide.
TEST(GibNumber, KeepsTheEArchiveForm) {
  for (const char* kept : {"GIB2024000000123", "PLV2025000000001", "PLV20250000000012"})
    EXPECT_TRUE(invoicing::has_earchive_number_form(kept)) << kept;
  for (const char* replaced : {"GIB123", "gib2024000000123", "A-1", "XPLV202500000001", ""})
    EXPECT_FALSE(invoicing::has_earchive_number_form(replaced)) << replaced;
}

TEST_F(InvoiceFixture, GibNumbersComeFromTheYearsSequence) {
  auto conn = db::Connection::open(path_);
  ASSERT_TRUE(conn);
  // No invoice carries the drawn numbers yet, so the second draw can only get its 2 from the
  // stored counter.
  EXPECT_EQ(*invoicing::draw_gib_number(*conn, "2025"), "PLV2025000000001");
  EXPECT_EQ(*invoicing::draw_gib_number(*conn, "2025"), "PLV2025000000002");
  EXPECT_EQ(*invoicing::draw_gib_number(*conn, "2026"), "PLV2026000000001");
  // Numbers given before the sequence (the clock's, say) stay taken; other
  // forms and years do not count.
  exec("INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, "
       "taxable_total, tax_total, net_total, created_at) VALUES "
       "('a', 'SALE', 'PLV2026097388536', 'acc-c', 'wh-01', 0, 0, 0, 0, 0, 0), "
       "('b', 'SALE', 'PLV2026x99999999', 'acc-c', 'wh-01', 0, 0, 0, 0, 0, 0), "
       "('c', 'SALE', 'PLV2027999999999', 'acc-c', 'wh-01', 0, 0, 0, 0, 0, 0)");
  // The counter stood at 1, but the highest number taken in 2026 is 97388536, so the draw
  // continues after that one. The row with an x would sort above it as text and must be left out.
  EXPECT_EQ(*invoicing::draw_gib_number(*conn, "2026"), "PLV2026097388537");
  EXPECT_EQ(*invoicing::draw_gib_number(*conn, "2025"), "PLV2025000000003");
  EXPECT_EQ(query_text("SELECT value FROM _system_meta WHERE key = 'gib_invoice_seq_2026'"), "97388537");
}

TEST(GibNumber, Uuid) {
  EXPECT_EQ(invoicing::choose_gib_uuid(std::string("kept-as-is ")), "kept-as-is ");
  for (const auto& blank : {std::optional<std::string>{}, std::optional<std::string>("   ")}) {
    const auto u = invoicing::choose_gib_uuid(blank);
    EXPECT_EQ(u.size(), 36u);
    // Index 14 is the first character of the third group, the version digit of a random UUID.
    EXPECT_EQ(u[14], '4');
  }
}

TEST_F(InvoiceFixture, GibEntryOnceAndReadBack) {
  auto conn = db::Connection::open(path_);
  ASSERT_TRUE(conn);
  // The result has two layers: the outer one says whether the query worked, the inner one whether
  // an entry was found. A missing entry is therefore a success holding nothing.
  auto none = invoicing::find_journal_entry_by_reference(*conn, "INV-x");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  ASSERT_TRUE(invoicing::journal_entry_exists_for_reference(*conn, "INV-x"));
  EXPECT_FALSE(*invoicing::journal_entry_exists_for_reference(*conn, "INV-x"));

  // After the date come the taxable amount, the VAT and the net total, which must balance: 9000 +
  // 1800 = 10800.
  invoicing::GibPostingInput in{"INV-x", "PLV2025000000001", "Müşteri A", 1735732800, 9000, 1800, 10800};
  ASSERT_TRUE(invoicing::post_gib_invoice_entry(*conn, in));
  EXPECT_TRUE(*invoicing::journal_entry_exists_for_reference(*conn, "INV-x"));
  auto e = invoicing::find_journal_entry_by_reference(*conn, "INV-x");
  ASSERT_TRUE(e && *e);
  const auto& entry = **e;
  EXPECT_EQ(entry.id, "jrn-INV-x");
  EXPECT_EQ(entry.entry_no, "YEV-2025-00001");
  EXPECT_EQ(entry.description, "PLV2025000000001 No'lu Satış Faturası (GİB e-Arşiv) - Müşteri A");
  EXPECT_EQ(entry.total_debit, 10800);
  EXPECT_EQ(entry.total_credit, 10800);
  EXPECT_TRUE(entry.is_balanced);
  ASSERT_EQ(entry.lines.size(), 3u);
  EXPECT_EQ(entry.lines[0].account_code, "120.01");
  EXPECT_EQ(entry.lines[1].account_code, "391.01");
  EXPECT_EQ(entry.lines[1].description, "GİB KDV: PLV2025000000001");
  EXPECT_EQ(entry.lines[2].account_code, "600.01");
  EXPECT_EQ(entry.lines[2].credit, 9000);

  // No VAT: two lines of the net total.
  invoicing::GibPostingInput zero{"INV-y", "GIB2024000000123", "B", 0, 500, 0, 500};
  ASSERT_TRUE(invoicing::post_gib_invoice_entry(*conn, zero));
  auto z = invoicing::find_journal_entry_by_reference(*conn, "INV-y");
  ASSERT_TRUE(z && *z);
  // Date 0 lies in 1970, and that year has its own entry counter, so numbering starts at 1 again
  // despite the 2025 entry.
  EXPECT_EQ((*z)->entry_no, "YEV-1970-00001");
  ASSERT_EQ((*z)->lines.size(), 2u);
  EXPECT_EQ((*z)->lines[0].debit, 500);
  EXPECT_EQ((*z)->lines[1].credit, 500);

  // A second post under the same invoice fails on the entry id.
  EXPECT_FALSE(invoicing::post_gib_invoice_entry(*conn, zero));
}

}  // namespace
}  // namespace pelvaro
