#include "invoicing/gib_number.hpp"

#include "invoice_test_support.hpp"
#include "invoicing/journal_numbering.hpp"

namespace pelvaro {
namespace {

using nlohmann::json;
using test::InvoiceFixture;

TEST(GibNumber, KeepsOrReplacesTheStoredNumber) {
  struct Case {
    const char* stored;
    const char* expected;
  };
  const Case cases[] = {
      {"GIB2024000000123", "GIB2024000000123"}, {"PLV2025000000001", "PLV2025000000001"},
      {"GIB123", "PLV1970000001234"},           {"gib2024000000123", "PLV1970000001234"},
      {"A-1", "PLV1970000001234"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(invoicing::choose_earchive_number(c.stored, invoicing::journal_year(0), 1234), c.expected) << c.stored;
  EXPECT_EQ(invoicing::choose_earchive_number("X", "2025", 1765700000), "PLV2025065700000");
}

TEST(GibNumber, Uuid) {
  EXPECT_EQ(invoicing::choose_gib_uuid(std::string("kept-as-is ")), "kept-as-is ");
  for (const auto& blank : {std::optional<std::string>{}, std::optional<std::string>("   ")}) {
    const auto u = invoicing::choose_gib_uuid(blank);
    EXPECT_EQ(u.size(), 36u);
    EXPECT_EQ(u[14], '4');
  }
}

TEST_F(InvoiceFixture, GibEntryOnceAndReadBack) {
  auto conn = db::Connection::open(path_);
  ASSERT_TRUE(conn);
  auto none = invoicing::find_journal_entry_by_reference(*conn, "INV-x");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  ASSERT_TRUE(invoicing::journal_entry_exists_for_reference(*conn, "INV-x"));
  EXPECT_FALSE(*invoicing::journal_entry_exists_for_reference(*conn, "INV-x"));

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
  EXPECT_EQ((*z)->entry_no, "YEV-1970-00002");
  ASSERT_EQ((*z)->lines.size(), 2u);
  EXPECT_EQ((*z)->lines[0].debit, 500);
  EXPECT_EQ((*z)->lines[1].credit, 500);

  // A second post under the same invoice fails on the entry id.
  EXPECT_FALSE(invoicing::post_gib_invoice_entry(*conn, zero));
}

}  // namespace
}  // namespace pelvaro
