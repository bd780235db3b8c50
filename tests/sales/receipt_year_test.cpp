// A receipt number of the register's form belongs to its sale's local year.
#include <gtest/gtest.h>

#include "sales/receipt_year.hpp"
#include "support/zone_scope.hpp"

namespace pelvaro::sales {
namespace {

TEST(ReceiptYear, TheYearOfTheRegistersForm) {
  struct Case {
    const char* receipt;
    std::optional<std::int32_t> year;
  } cases[] = {{"K012027000000001", 2027}, {"0K22026000000123", 2026}, {"K01202600000001", std::nullopt},
               {"K0120260000000012", std::nullopt}, {"K01-2026-0000001", std::nullopt}, {"R-1", std::nullopt},
               {"", std::nullopt}, {"K01202x000000001", std::nullopt}, {"Ş012026000000001", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(receipt_number_year(c.receipt), c.year) << c.receipt;
}

// 2026-12-31 21:30 UTC is 00:30 on 1 January 2027 in Istanbul (TZ unset) and
// 22:30 on New Year's Eve in Berlin.
TEST(ReceiptYear, TheSalesLocalYearDecides) {
  constexpr std::int64_t kAt = 1'798'752'600;
  struct Case {
    const char* zone;
    const char* receipt;
    bool accepted;
  } cases[] = {{nullptr, "K012027000000001", true},        {nullptr, "K012026000000009", false},
               {"Europe/Berlin", "K012026000000009", true}, {"Europe/Berlin", "K012027000000001", false},
               {nullptr, "R-1", true},                      {nullptr, "K01-2026-1", true}};
  for (const auto& c : cases) {
    const test::ZoneScope zone(c.zone);
    const auto checked = check_receipt_year(c.receipt, kAt);
    EXPECT_EQ(checked.has_value(), c.accepted) << c.receipt << (c.zone ? c.zone : " TZ unset");
    if (!checked) {
      const std::string text = checked.error().display();
      const bool named = text.find("Fiş numarası 2026 yılına ait; 2027 yılındaki satış bu numarayla kaydedilemez.") !=
                             std::string::npos ||
                         text.find("Fiş numarası 2027 yılına ait; 2026 yılındaki satış bu numarayla kaydedilemez.") !=
                             std::string::npos;
      EXPECT_TRUE(named) << text;
    }
  }
  // A sale without a time is not judged by it.
  EXPECT_TRUE(check_receipt_year("K011999000000001", 0));
}

}  // namespace
}  // namespace pelvaro::sales
