#include "ledger/payment_methods.hpp"

#include <fmt/format.h>

#include "ledger/chart_of_accounts.hpp"
#include "platform/text.hpp"

namespace pelvaro::ledger {
namespace {

constexpr std::string_view kCashText = "POS Hızlı Satış (Nakit)";
constexpr std::string_view kCardText = "POS Hızlı Satış (Kredi Kartı)";
constexpr std::string_view kBankText = "POS Hızlı Satış (FAST / TR Karekod)";

}  // namespace

const std::vector<PaymentMethod>& payment_methods() {
  static const std::vector<PaymentMethod> methods = {
      {"CASH", "CASH", kCashAccount, TakingsClass::Cash, kCashText},
      {"CARD", "POS", kCardTerminalAccount, TakingsClass::Card, kCardText},
      {"QR", "BANK", kBankAccount, TakingsClass::Bank, kBankText},
      {kCreditMethod, "", kReceivablesAccount, TakingsClass::Veresiye, ""},
      {"BANK", "BANK", kBankAccount, TakingsClass::Bank, kBankText},
      {"POS", "POS", kCardTerminalAccount, TakingsClass::Card, kCardText},
      {"CREDIT_CARD", "POS", kCardTerminalAccount, TakingsClass::Card, kCardText},
      {"MIXED", "POS", kCardTerminalAccount, TakingsClass::Card, kCardText},
  };
  return methods;
}

std::optional<PaymentMethod> find_payment_method(std::string_view text) {
  const std::string code = platform::normalize_kind(text);
  for (const PaymentMethod& m : payment_methods())
    if (m.code == code) return m;
  return std::nullopt;
}

std::string unknown_payment_method_text(std::string_view text) {
  return fmt::format("Bilinmeyen ödeme yöntemi: {}", text);
}

TakingsClass takings_class_of(std::string_view text) {
  const auto method = find_payment_method(text);
  return method ? method->takings : TakingsClass::Card;
}

}  // namespace pelvaro::ledger
