/*
 * Holds the payment methods as one static table and answers questions about a method by searching
 * it. Text from a sale goes through find_payment_method, which normalizes it before comparing
 * codes; the UBL code and the takings class build on that lookup and add their own fallback for an
 * unknown text. The remaining functions word messages or search the table by kind of money
 * account.
 */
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
  // Built once, on the first call, and kept for the life of the program, so the returned reference
  // stays valid. The fields are views of constant text, which lets a PaymentMethod be copied
  // freely. Row order matters to till_method_needing, which takes the first match.
  static const std::vector<PaymentMethod> methods = {
      {"CASH", "CASH", kCashAccount, TakingsClass::Cash, kCashText, "Nakit", "2", "10", "nakit"},
      {"CARD", "POS", kCardTerminalAccount, TakingsClass::Card, kCardText, "Kredi Kartı", "1", "48", "kredi kartı"},
      {"QR", "BANK", kBankAccount, TakingsClass::Bank, kBankText, "Karekod / FAST", "3", "42", "QR / havale"},
      {kCreditMethod, "", kReceivablesAccount, TakingsClass::Veresiye, "", "Veresiye", "4", "1", "veresiye"},
      {"BANK", "BANK", kBankAccount, TakingsClass::Bank, kBankText, "Banka / FAST", "", "42", "havale"},
      {"POS", "POS", kCardTerminalAccount, TakingsClass::Card, kCardText, "POS", "", "48", "kredi kartı"},
      {"CREDIT_CARD", "POS", kCardTerminalAccount, TakingsClass::Card, kCardText, "Kredi Kartı", "", "48",
       "kredi kartı"},
      {"MIXED", "POS", kCardTerminalAccount, TakingsClass::Card, kCardText, "Karma Ödeme", "", "1", "karma ödeme"},
  };
  return methods;
}

std::optional<PaymentMethod> find_payment_method(std::string_view text) {
  // The codes are compared exactly, so the text has to be brought to the table's form first.
  const std::string code = platform::normalize_kind(text);
  for (const PaymentMethod& m : payment_methods())
    if (m.code == code) return m;
  return std::nullopt;
}

std::string unknown_payment_method_text(std::string_view text) {
  return fmt::format("Bilinmeyen ödeme yöntemi: {}", text);
}

std::string_view money_account_kind_text(std::string_view money_account_type) {
  if (money_account_type == "BANK") return "banka";
  if (money_account_type == "POS") return "POS";
  // Cash is the fallback: "CASH", an empty kind and a kind not named above all get these words.
  return "nakit kasa";
}

std::string missing_money_account_text(const PaymentMethod& method) {
  return fmt::format("{} ödemesinin gireceği {} hesabı bulunamadı; satış kaydedilmedi.", method.label,
                     money_account_kind_text(method.money_account_type));
}

std::optional<PaymentMethod> till_method_needing(std::string_view money_account_type) {
  // The till key has to be checked as well as the kind: for "BANK" the answer is the QR row, since
  // the BANK row has no key, and for "POS" it is CARD.
  for (const PaymentMethod& m : payment_methods())
    if (m.offered_at_till() && m.money_account_type == money_account_type) return m;
  return std::nullopt;
}

std::string_view ubl_means_code_of(std::string_view text) {
  const auto method = find_payment_method(text);
  // A result of "1" does not prove the text was unknown, because the VERESIYE and MIXED rows carry
  // that code themselves.
  return method ? method->ubl_means_code : kUndefinedMeansCode;
}

TakingsClass takings_class_of(std::string_view text) {
  const auto method = find_payment_method(text);
  // MIXED is counted with the card through its own row, not through this fallback.
  return method ? method->takings : TakingsClass::Card;
}

}  // namespace pelvaro::ledger
