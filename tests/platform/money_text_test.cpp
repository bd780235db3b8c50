/*
 * Checks how an integer amount in kuruş becomes text or whole lira, and how basis points become a
 * percent label or number. The tests are tables, and a mismatch prints the input so the failing
 * row can be told from the others. Each amount goes through five money functions, which share one
 * split into lira and a two-digit remainder but differ in separators and suffix.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/money_text.hpp"

namespace {
using namespace pelvaro::platform;

TEST(MoneyText, Forms) {
  struct Case { std::int64_t kurus; const char* point; const char* comma; std::int64_t lira; const char* turkish; };
  // For -50 the whole lira is 0 while the texts still read -0.50, so the sign cannot be taken from
  // the whole part. INT64_MIN is listed because its negation does not fit in 64 bits.
  const Case cases[] = {
      {1999, "19.99", "19,99", 19, "19,99 TL"},
      {-500, "-5.00", "-5,00", -5, "-5,00 TL"},
      {5, "0.05", "0,05", 0, "0,05 TL"},
      {0, "0.00", "0,00", 0, "0,00 TL"},
      {-50, "-0.50", "-0,50", 0, "-0,50 TL"},
      {-150, "-1.50", "-1,50", -1, "-1,50 TL"},
      {106200, "1062.00", "1062,00", 1062, "1.062,00 TL"},
      {164850, "1648.50", "1648,50", 1648, "1.648,50 TL"},
      {123456, "1234.56", "1234,56", 1234, "1.234,56 TL"},
      {99999, "999.99", "999,99", 999, "999,99 TL"},
      {-12345678900, "-123456789.00", "-123456789,00", -123456789, "-123.456.789,00 TL"},
      {90876543210987, "908765432109.87", "908765432109,87", 908765432109, "908.765.432.109,87 TL"},
      {INT64_MIN, "-92233720368547758.08", "-92233720368547758,08", INT64_MIN / 100, "-92.233.720.368.547.758,08 TL"},
      {INT64_MAX, "92233720368547758.07", "92233720368547758,07", INT64_MAX / 100, "92.233.720.368.547.758,07 TL"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lira_text(c.kurus), c.point) << c.kurus;
    EXPECT_EQ(lira_tl_text(c.kurus), std::string(c.point) + " TL") << c.kurus;
    EXPECT_EQ(lira_comma_text(c.kurus), c.comma) << c.kurus;
    EXPECT_EQ(whole_lira(c.kurus), c.lira) << c.kurus;
    EXPECT_EQ(lira_turkish_text(c.kurus), c.turkish) << c.kurus;
  }
}

TEST(MoneyText, RateLabels) {
  struct Case { std::int64_t bps; const char* label; };
  // The label drops the fraction and does not round: 1850 gives %18 and 150 gives %1.
  for (const auto& c : {Case{2000, "%20"}, Case{1850, "%18"}, Case{100, "%1"}, Case{150, "%1"}, Case{0, "%0"},
                        Case{100000, "%1000"}})
    EXPECT_EQ(rate_label(c.bps), c.label) << c.bps;
}

TEST(MoneyText, PercentNumbers) {
  struct Case { std::int64_t bps; double percent; };
  // EXPECT_EQ compares doubles exactly, so 5 must give the very double written as 0.05.
  for (const auto& c : {Case{2000, 20.0}, Case{1850, 18.5}, Case{100, 1.0}, Case{5, 0.05}, Case{0, 0.0},
                        Case{-1000, -10.0}})
    EXPECT_EQ(percent_number(c.bps), c.percent) << c.bps;
}

}  // namespace
