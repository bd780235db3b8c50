// The pages' copy of the payment methods is the ledger's table as it is
// now, and the table holds together: one row per code, one till button per
// key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "ledger/payment_methods.hpp"
#include "ledger/payment_methods_module.hpp"

namespace pelvaro {
namespace {

TEST(PaymentMethodsModule, TheKeptFileIsTheTablesText) {
  const std::filesystem::path kept =
      std::filesystem::path(PELVARO_SOURCE_DIR) / std::string(ledger::kPaymentMethodsModulePath);
  std::ifstream in(kept);
  ASSERT_TRUE(in) << kept;
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), ledger::payment_methods_module())
      << kept << " is stale: write it again with `build/pelvaro-cli payment-methods-ts > "
      << ledger::kPaymentMethodsModulePath << "`";
}

TEST(PaymentMethodsModule, EachCodeAndTillKeyOnce) {
  std::set<std::string_view> codes, keys;
  for (const ledger::PaymentMethod& m : ledger::payment_methods()) {
    EXPECT_TRUE(codes.insert(m.code).second) << m.code;
    EXPECT_FALSE(m.label.empty()) << m.code;
    EXPECT_FALSE(m.words.empty()) << m.code;
    EXPECT_TRUE(std::set<std::string_view>({"10", "42", "48", "1"}).contains(m.ubl_means_code)) << m.code;
    if (!m.offered_at_till()) continue;
    EXPECT_TRUE(m.till_key.size() == 1 && m.till_key[0] >= '0' && m.till_key[0] <= '9') << m.code;
    EXPECT_TRUE(keys.insert(m.till_key).second) << m.code;
  }
  EXPECT_EQ(keys, (std::set<std::string_view>{"1", "2", "3", "4"}));
}

// The till shows its buttons in the order of their keys, with the labels the
// pages have always shown.
TEST(PaymentMethodsModule, TheTillsButtonsInKeyOrder) {
  const std::string text = ledger::payment_methods_module();
  const std::string till = text.substr(text.find("export const TILL_METHODS"));
  std::size_t at = 0;
  for (const char* row : {R"({ code: "CARD", label: "Kredi Kartı", words: "kredi kartı", tillKey: "1" })",
                          R"({ code: "CASH", label: "Nakit", words: "nakit", tillKey: "2" })",
                          R"({ code: "QR", label: "Karekod / FAST", words: "QR / havale", tillKey: "3" })",
                          R"({ code: "VERESIYE", label: "Veresiye", words: "veresiye", tillKey: "4" })"}) {
    const std::size_t found = till.find(row, at);
    ASSERT_NE(found, std::string::npos) << row;
    at = found + 1;
  }
}

}  // namespace
}  // namespace pelvaro
