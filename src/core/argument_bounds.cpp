/*
 * Checks the values of a command's payload and returns the first refusal as Turkish text, or
 * nothing when all pass. Each overload lists its payload's fields in the order in which they are
 * reported and leaves the limits to the platform rules. Missing optional values and blank texts
 * pass, as do amounts of zero or less where the plain amount check is used.
 */
#include "core/argument_bounds.hpp"

#include <fmt/format.h>

#include "json/types/accounting_types.hpp"
#include "json/types/invoice_types.hpp"
#include "json/types/sale_types.hpp"
#include "platform/text.hpp"
#include "platform/value_rules.hpp"

namespace pelvaro::core {
namespace {

using platform::TextKind;
using Refusal = std::optional<std::string>;

// A stored text that is given: its trimmed length and its characters. A
// blank one is its handler's to refuse or to fill.
Refusal given_text(std::string_view value, TextKind kind, std::string_view field) {
  if (platform::is_blank(value)) return std::nullopt;
  // Tested on the untrimmed value, so "ABC" followed by a line break is refused although trimming
  // would remove the break. The length rule below sees the trimmed text.
  if (platform::has_control_chars(value)) {
    return fmt::format("{} kontrol karakteri (satır sonu, sekme vb.) içeremez.", field);
  }
  return platform::text_refusal(platform::trim(value), kind, field);
}
Refusal given_optional_text(const std::optional<std::string>& value, TextKind kind, std::string_view field) {
  return value ? given_text(*value, kind, field) : std::nullopt;
}

// The first refusal of a list of checks.
template <class... R>
Refusal first(R&&... refusals) {
  // The fold keeps the first refusal and skips later ones: nothing, "A", "B" gives "A". The
  // arguments are all evaluated before the call, so a check must not rely on an earlier one having
  // passed.
  Refusal out;
  ((out ? void() : void(out = std::forward<R>(refusals))), ...);
  return out;
}

}  // namespace

Refusal text_argument_refusal(std::string_view value, TextKind kind, std::string_view field) {
  return given_text(value, kind, field);
}

Refusal amount_refusal(std::int64_t kurus, std::string_view field) {
  // Zero and -5 both pass here; only positive amounts meet the upper bound.
  return kurus > 0 ? platform::money_refusal(kurus, field) : std::nullopt;
}

Refusal argument_refusal(const AccountPaymentPayload& p) { return amount_refusal(p.amount, "İşlem tutarı"); }

Refusal argument_refusal(const CreateAccountPayload& p) {
  // The argument order decides which message the user sees when several fields are wrong.
  return first(given_optional_text(p.id, TextKind::Id, "Cari hesap kimliği"), given_text(p.code, TextKind::Code, "Cari kodu"),
               given_text(p.name, TextKind::Name, "Cari hesap adı"),
               platform::balance_refusal(p.credit_limit, "Kredi limiti"),
               p.initial_balance ? platform::balance_refusal(*p.initial_balance, "Açılış bakiyesi") : std::nullopt);
}

Refusal argument_refusal(const UpdateAccountPayload& p) {
  return first(given_text(p.code, TextKind::Code, "Cari kodu"), given_text(p.name, TextKind::Name, "Cari hesap adı"),
               platform::balance_refusal(p.credit_limit, "Kredi limiti"));
}

Refusal argument_refusal(const CreateCashBankAccountPayload& p) {
  return first(given_text(p.name, TextKind::Name, "Kasa/banka hesabı adı"),
               given_optional_text(p.code, TextKind::Code, "Kasa/banka hesabı kodu"),
               p.initial_balance ? platform::balance_refusal(*p.initial_balance, "Açılış bakiyesi") : std::nullopt);
}

Refusal argument_refusal(const CreateChequePayload& p) {
  // The amount goes straight to the money rule, so zero and negative values are judged by it too,
  // unlike with the plain amount check.
  return first(given_text(p.portfolio_no, TextKind::Code, "Portföy numarası"),
               platform::money_refusal(p.amount, "Çek/senet tutarı"));
}

Refusal argument_refusal(const CreateInvoicePayload& p) {
  // The count comes first, so an oversized invoice is refused before its lines are walked.
  if (p.items.size() > platform::kMaxInvoiceLines) {
    return fmt::format("Bir fatura en fazla {} kalem içerebilir ({} kalem gönderildi).", platform::kMaxInvoiceLines,
                       p.items.size());
  }
  if (auto r = given_text(p.invoice_no, TextKind::Code, "Fatura numarası")) return r;
  for (std::size_t i = 0; i < p.items.size(); ++i) {
    const InvoiceItemLine& line = p.items[i];
    // Messages count lines from 1: index 0 is reported as "1. satırın".
    const std::size_t n = i + 1;
    // Only a quantity above the stock maximum is sent to the quantity rule; zero and negative ones
    // pass on to the handler.
    auto r = first(amount_refusal(line.unit_price, fmt::format("{}. satırın birim fiyatı", n)),
                   line.quantity > platform::kMaxStockQuantity
                       ? platform::quantity_refusal(line.quantity, fmt::format("{}. satırın miktarı", n))
                       : std::nullopt,
                   given_optional_text(line.code_snapshot, TextKind::Code, fmt::format("{}. satırın ürün kodu", n)),
                   given_optional_text(line.barcode_snapshot, TextKind::Code, fmt::format("{}. satırın barkodu", n)));
    if (r) return r;
  }
  return std::nullopt;
}

Refusal argument_refusal(const ExecuteVirmanPayload& p) { return amount_refusal(p.amount, "Transfer tutarı"); }

Refusal argument_refusal(const NewCustomer& p) {
  return first(given_text(p.name, TextKind::Name, "Müşteri adı"),
               platform::balance_refusal(p.credit_limit, "Kredi limiti"));
}

}  // namespace pelvaro::core
