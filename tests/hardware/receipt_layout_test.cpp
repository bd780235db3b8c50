/*
 * Builds receipts in memory and checks the resulting bytes, without a printer or a connection. One
 * test compares a whole receipt with the golden text. The others that build a receipt start from
 * full_job(), change a few fields and look for the fragments those changes should add or remove.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "hardware/receipt_layout.hpp"
#include "receipt_golden.hpp"

namespace pelvaro::hardware {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using test::full_job;
using test::kFullReceipt;

// Copies byte for byte without converting the code page, so expected texts must be written as
// printer bytes, such as \x98 for İ.
std::string as_text(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(ReceiptLayout, FullReceiptByteForByte) {
  const Bytes bytes = build_receipt(full_job());
  EXPECT_EQ(bytes.size(), kFullReceipt.size());
  EXPECT_EQ(as_text(bytes), kFullReceipt);
}

TEST(ReceiptLayout, AmountsAndQuantities) {
  // The sign stands before the whole amount, kurus are padded to two digits (5 gives 0.05), and
  // thousands are not grouped. The largest value does not fit in 32 bits.
  struct Case {
    std::int64_t kurus;
    std::string_view text;
  } cases[] = {{1999, "19.99 TL"}, {-500, "-5.00 TL"}, {0, "0.00 TL"}, {5, "0.05 TL"},
               {100000000000, "1000000000.00 TL"}};
  for (const auto& c : cases) EXPECT_EQ(format_amount(c.kurus), c.text) << c.kurus;
  EXPECT_EQ(format_quantity(2), "2x");
}

// The receipt between the code page selection and the store name, and
// after the last rule, for a few optional parts.
TEST(ReceiptLayout, OptionalPartsAndEnds) {
  ReceiptPrintJob job = full_job();
  job.open_drawer = false;
  job.cut_paper = false;
  job.discount_total_kurus = 0;
  // A note of only spaces and an empty phone must vanish just like the fields that are reset.
  job.header_note = "   ";
  job.address.reset();
  job.phone = "";
  job.tax_id.reset();
  job.items.clear();
  job.vat_breakdown.clear();
  // Mixed line ends, an empty line and outer spaces: the expected ending has just two trimmed
  // lines.
  job.footer_note = "Teşekkürler\r\n\n  İyi günler \n";
  const std::string text = as_text(build_receipt(job));

  EXPECT_TRUE(text.starts_with("\x1B@\x1Bt\x13\x1B" "a\x01\x1D!\x11"sv));  // no drawer pulse
  EXPECT_EQ(text.find("\x1Bp"sv), std::string::npos);
  EXPECT_EQ(text.find("\x98skonto"), std::string::npos);
  EXPECT_EQ(text.find("Tel:"), std::string::npos);
  // The job's own footer replaces the default lines instead of following them.
  EXPECT_EQ(text.find("Mali"), std::string::npos);
  const std::string rule(42, '-');
  // Header row, rule, no item rows, rule, then the totals.
  EXPECT_NE(text.find(rule + "\n" + rule + "\nAra Toplam"), std::string::npos);
  EXPECT_NE(text.find("GENEL TOPLAM:"), std::string::npos);
  // Without a cut the receipt ends at its number: the final feed and the cut command of the golden
  // text are both absent.
  EXPECT_TRUE(text.ends_with(std::string(42, '=') +
                             "\n\x1B" "a\x01Te\x9F" "ekk\x81rler\n\x98yi g\x81nler\n\x1B" "d\x01\x1B" "a\x01* F-000123 *\n"));
}

TEST(ReceiptLayout, BlankFooterPrintsDefaultLinesAndNotesKeepTheirSpaces) {
  ReceiptPrintJob job = full_job();
  job.footer_note = "  ";
  job.header_note = " Kampanya ";
  const std::string text = as_text(build_receipt(job));
  // "Ba" begins the address line, which shows that the trailing space of the note was kept before
  // the line end.
  EXPECT_NE(text.find("\x1B" "a\x01 Kampanya \nBa"sv), std::string::npos);
  EXPECT_NE(text.find("Mali de\xA7" "eri yoktur - Bilgi fi\x9Fidir.\nBizi tercih"), std::string::npos);
}

TEST(ReceiptLayout, ControlCharactersInJobTextsArePrintedAsQuestionMarks) {
  ReceiptPrintJob job = full_job();
  job.items = {{"Kaz\x1B" "ak", 1, 100, 100, 2000}};
  // The s suffix keeps the zero byte in the string, so it too has to come out as a question mark.
  job.cashier = "Ali\x1Dp\x00"s;
  job.store_name = "Dükkan\x1B@";
  const std::string text = as_text(build_receipt(job));
  // The replacement takes one column, so the row keeps its width: 5 for the quantity, 6 for the
  // name, 21 spaces and 10 for the amount make 42.
  EXPECT_NE(text.find("1x   Kaz?ak" + std::string(21, ' ') + "   1.00 TL\n"), std::string::npos);
  EXPECT_NE(text.find("Kasiyer: Ali?p?\n"), std::string::npos);
  EXPECT_NE(text.find("D\x81kkan?@\n"), std::string::npos);
  // The only ESC bytes left are the layout's own commands.
  EXPECT_EQ(text.find("\x1B@", 2), std::string::npos);
}

}  // namespace
}  // namespace pelvaro::hardware
