#pragma once
// The one table of payment methods a sale may name: where its money goes
// (the kind of money account, none for a sale on credit), which journal
// account its SATIS entry debits, under which class the Z report counts it,
// the PaymentMeansCode its UBL documents carry, and how the pages show it
// (its label, its words in a sentence, the key of its till button). Adding
// a method is one row here and its own flow.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelvaro::ledger {

// The Z report's classes of takings.
enum class TakingsClass { Cash, Card, Bank, Veresiye };

struct PaymentMethod {
  std::string_view code;                // as a sale names it, trimmed and upper-cased
  std::string_view money_account_type;  // "CASH", "BANK", "POS"; empty: the sale is on credit
  std::string_view journal_account;     // the SATIS entry's debit
  TakingsClass takings;
  std::string_view movement_text;       // the money account movement's description
  std::string_view label;               // the method's name in the shop's words
  std::string_view till_key;            // the key of its till button ("1" …); empty: not offered at the till
  std::string_view ubl_means_code;      // UN/ECE 4461: 10 cash, 48 bank card, 42 to a bank account, 1 not defined
  std::string_view words;               // the method within a sentence: "nakit", "kredi kartı" …
  [[nodiscard]] bool offered_at_till() const { return !till_key.empty(); }
};

// The PaymentMeansCode of a method outside the table: "1", not defined.
inline constexpr std::string_view kUndefinedMeansCode = "1";

inline constexpr std::string_view kCreditMethod = "VERESIYE";

// Every method, in a fixed order: CASH, CARD, QR, VERESIYE, BANK, POS,
// CREDIT_CARD, MIXED.
[[nodiscard]] const std::vector<PaymentMethod>& payment_methods();

// The method a sale's text names (trimmed, upper-cased by the ICU root
// locale); none for a text the table does not hold.
[[nodiscard]] std::optional<PaymentMethod> find_payment_method(std::string_view text);

// "Bilinmeyen ödeme yöntemi: {text}", the refusal of a text the table does
// not hold.
[[nodiscard]] std::string unknown_payment_method_text(std::string_view text);

// The words for a kind of money account: "nakit kasa", "banka", "POS".
[[nodiscard]] std::string_view money_account_kind_text(std::string_view money_account_type);

// The refusal of a sale whose method's money account is gone: "{label}
// ödemesinin gireceği {kind} hesabı bulunamadı; satış kaydedilmedi."
[[nodiscard]] std::string missing_money_account_text(const PaymentMethod& method);

// The first method the till offers whose money goes to an account of this
// kind; none when no offered method needs one.
[[nodiscard]] std::optional<PaymentMethod> till_method_needing(std::string_view money_account_type);

// The PaymentMeansCode of a document's method (trimmed, upper-cased): the
// table's, kUndefinedMeansCode for a text outside it.
[[nodiscard]] std::string_view ubl_means_code_of(std::string_view text);

// The Z report class of a stored sale's method. A text outside the table
// (written by an older build, which put such money on the card terminal)
// counts with the card.
[[nodiscard]] TakingsClass takings_class_of(std::string_view text);

}  // namespace pelvaro::ledger
