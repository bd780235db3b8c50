/*
 * Pins the printed day report as text, from a filled record to the finished lines. A complete
 * example is compared byte for byte, then single lines are checked by index for an empty day and
 * for values at the edge of their column. The amount formatter is also tested alone, up to both
 * ends of the 64-bit range.
 */
#include <gtest/gtest.h>

#include "fiscal/z_report_text.hpp"
#include "fiscal_fixture.hpp"

namespace pelvaro::fiscal {
namespace {

// The figures agree with each other: 15000 cash + 8500 card = 23500 net = 25000 gross - 1500
// discount, and 909 + 2250 = 3159 VAT. Change one and the others, as well as the expected text,
// have to follow.
ZReportRecord example_record() {
  ZReportRecord z;
  z.id = "Z-K01-20261214-0001";
  z.z_no = 1;
  z.register_code = "K01";
  z.fiscal_date = "2026-12-14";
  z.first_receipt_no = "K012026000000001";
  z.last_receipt_no = "K012026000000003";
  z.receipt_count = 3;
  z.total_cash = 15000;
  z.total_card = 8500;
  z.total_gross = 25000;
  z.total_discount = 1500;
  z.total_net = 23500;
  z.total_vat = 3159;
  z.vat_breakdown = {{1000, "%10", 9091, 909, 10000}, {2000, "%20", 11250, 2250, 13500}};
  z.status = "CLOSED";
  return z;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Only text closed by a line feed becomes a line. A remainder without one is not returned and
  // fails the check below instead.
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    out.push_back(text.substr(start, nl - start));
  EXPECT_EQ(start, text.size()) << "the last line ends with a line feed";
  return out;
}

TEST(ZReportTextTest, ExampleDayByteForByte) {
  const ZReportRecord z = example_record();
  EXPECT_EQ(z_report_text(z), test::kExampleZReportText);
  EXPECT_EQ(z_report_text(z), z_report_text(z));
  // Fields that do not appear in the text change nothing.
  ZReportRecord other = z;
  other.id = "x";
  other.start_time = 5;
  other.end_time = 6;
  other.created_at = 7;
  other.escpos_receipt = "old";
  // The table prints the rate from vat_rate_percent, so the numeric rate can change without any
  // effect on the text.
  other.vat_breakdown[0].vat_rate = 1;
  EXPECT_EQ(z_report_text(other), test::kExampleZReportText);
}

TEST(ZReportTextTest, AmountTexts) {
  struct Case {
    std::int64_t kurus;
    const char* text;
  } cases[] = {{123456, "1234,56"}, {5, "0,05"},   {-250, "-2,50"}, {0, "0,00"}, {90876543210987, "908765432109,87"},
               {INT64_MIN, "-92233720368547758,08"}, {INT64_MAX, "92233720368547758,07"}};
  // Amounts are in kuruş with two digits after the comma, so 5 gives 0,05. INT64_MIN has no
  // positive counterpart in 64 bits, which rules out simply negating a negative amount.
  for (const auto& c : cases) EXPECT_EQ(z_amount_text(c.kurus), c.text) << c.kurus;
}

TEST(ZReportTextTest, EmptyDayAndFieldEdges) {
  ZReportRecord z;
  z.z_no = 12345;
  z.register_code = "K02";
  z.fiscal_date = "2026-12-15";
  z.first_receipt_no = "-";
  z.last_receipt_no = "-";
  z.total_cash = -250;
  z.total_card = 90876543210987;
  z.status = "CLOSED";
  auto lines = lines_of(z_report_text(z));
  // An assertion, because the fixed indexes below would otherwise read past the end.
  ASSERT_EQ(lines.size(), 28u);
  // Four digits are a minimum width: 7 is padded to 0007, while 12345 is printed in full.
  EXPECT_EQ(lines[5], "Mali Z No       : Z-12345");
  EXPECT_EQ(lines[7], "İlk Fiş No      : -");
  EXPECT_EQ(lines[9], "Toplam Fiş Adedi: 0");
  EXPECT_EQ(lines[12], "  Nakit (CASH)      :          -2,50 TL");
  EXPECT_EQ(lines[13], "  Kredi Kartı (CARD): 908765432109,87 TL");
  EXPECT_EQ(lines[14], "  Havale/FAST       :           0,00 TL");
  EXPECT_EQ(lines[19], "  Toplam İskonto    : -         0,00 TL");
  EXPECT_EQ(lines[24], "Oran      Matrah (TL)          KDV (TL)       Brüt (TL)");
  // With an empty breakdown the closing rule follows the heading directly; a single rate, as
  // below, takes this index and moves the rule down.
  EXPECT_EQ(lines[25], std::string(48, '-'));  // no table rows
  EXPECT_EQ(lines[26], "MALİ STATÜ: CLOSED ✓");

  z.z_no = 7;
  z.vat_breakdown = {{150, "%1", 100, 2, 102}};
  lines = lines_of(z_report_text(z));
  EXPECT_EQ(lines[5], "Mali Z No       : Z-0007");
  EXPECT_EQ(lines[25], "%1              1,00           0,02          1,02");
  // One character more than the rule of 48 dashes.
  EXPECT_EQ(lines[25].size(), 49u);
}

}  // namespace
}  // namespace pelvaro::fiscal
