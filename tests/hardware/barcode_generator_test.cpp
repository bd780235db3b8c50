/*
 * Holds the EAN-13 check digit, and the barcodes built on it from a counter or from a millisecond
 * time, to exact digits. Refusals are compared by their whole text, so rewording a message breaks
 * a test.
 */
#include <gtest/gtest.h>

#include "hardware/barcode_generator.hpp"

namespace pelvaro::hardware {
namespace {

// Digits weigh 1 and 3 in turn from the left, and the check digit fills the sum up to a ten:
// 869000000000 gives 8 + 18 + 9 = 35, so 5. A sum of 0 gives 0, not 10.
TEST(BarcodeGeneratorTest, CheckDigit) {
  struct Case {
    const char* base;
    int digit;
  } cases[] = {{"400638133393", 1}, {"869000000000", 5}, {"200000000001", 5}, {"000000000000", 0}};
  for (const auto& c : cases) {
    auto d = ean13_check_digit(c.base);
    ASSERT_TRUE(d) << c.base;
    EXPECT_EQ(*d, c.digit) << c.base;
  }
}

// Length is counted in bytes: the two-byte ş makes 13 and fails on length, while A keeps 12 and
// fails as a non-digit.
TEST(BarcodeGeneratorTest, CheckDigitRefusesBadInput) {
  struct Case {
    std::string input;
    const char* text;
  } cases[] = {
      {"86900000000", "EAN-13 için tam 12 haneli sayısal girdi bekleniyor (verilen: '86900000000', uzunluk: 11)"},
      {"86900000000ş", "EAN-13 için tam 12 haneli sayısal girdi bekleniyor (verilen: '86900000000ş', uzunluk: 13)"},
      {"86900000000A", "Girdi yalnızca rakamlardan (0-9) oluşmalıdır: '86900000000A'"},
      {"", "EAN-13 için tam 12 haneli sayısal girdi bekleniyor (verilen: '', uzunluk: 0)"},
  };
  for (const auto& c : cases) {
    auto d = ean13_check_digit(c.input);
    ASSERT_FALSE(d) << c.input;
    EXPECT_EQ(error_text(d.error()), c.text);
  }
}

// A barcode is 20, the counter padded to ten digits, and the check digit.
TEST(BarcodeGeneratorTest, CounterBarcodes) {
  struct Case {
    std::uint64_t counter;
    const char* barcode;
  } cases[] = {{0, "2000000000008"}, {1, "2000000000015"}, {9'999'999'999ULL, "2099999999998"}};
  for (const auto& c : cases) {
    auto b = generate_counter_barcode(c.counter);
    ASSERT_TRUE(b) << c.counter;
    EXPECT_EQ(*b, c.barcode);
  }
  for (std::uint64_t big : {std::uint64_t{10'000'000'000ULL}, std::uint64_t{UINT64_MAX}}) {
    auto b = generate_counter_barcode(big);
    ASSERT_FALSE(b);
    EXPECT_EQ(error_text(b.error()),
              "Mağaza içi barkod sayacı 10 haneyi aştı (maksimum 9_999_999_999): " + std::to_string(big));
  }
}

// Only the last nine digits of the milliseconds are used, so values 1,000,000,000 apart give the
// same barcode.
TEST(BarcodeGeneratorTest, TimeBarcodes) {
  EXPECT_EQ(time_barcode_at(1'700'000'000'123LL).value(), "8690000001231");
  EXPECT_EQ(time_barcode_at(-5).value(), "8690000000005");  // before the epoch counts as 0
  EXPECT_EQ(time_barcode_from_value(999'999'999ULL + 1).value(), time_barcode_at(0).value());

  // The real clock leaves only the shape to check: length, prefix and check digit.
  auto now = generate_time_based_barcode();
  ASSERT_TRUE(now);
  ASSERT_EQ(now->size(), 13u);
  EXPECT_EQ(now->substr(0, 3), "869");
  EXPECT_EQ(now->back() - '0', ean13_check_digit(now->substr(0, 12)).value());
}

}  // namespace
}  // namespace pelvaro::hardware
