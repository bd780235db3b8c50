#pragma once
// The bounds of the values a command's arguments carry, checked as the
// command row reads them (before the handler runs, so before anything is
// written): the money amounts, balances and limits, and the names, codes and
// numbers a record stores, each by the one rule of its kind
// (platform/value_rules). A refusal names the field and its bound in Turkish.
// Signs, blanks and references keep their handlers' own texts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/types/accounting_types.hpp"
#include "json/types/invoice_types.hpp"
#include "json/types/sale_types.hpp"
#include "platform/value_rules.hpp"


namespace pelvaro::core {

std::optional<std::string> argument_refusal(const AccountPaymentPayload& p);
std::optional<std::string> argument_refusal(const CreateAccountPayload& p);
std::optional<std::string> argument_refusal(const UpdateAccountPayload& p);
std::optional<std::string> argument_refusal(const CreateCashBankAccountPayload& p);
std::optional<std::string> argument_refusal(const CreateChequePayload& p);
std::optional<std::string> argument_refusal(const CreateInvoicePayload& p);
std::optional<std::string> argument_refusal(const ExecuteVirmanPayload& p);
std::optional<std::string> argument_refusal(const NewCustomer& p);

// A plain amount argument (kuruş) named `field` in the refusal: above 2^53
// is refused; zero and below are the handler's to refuse.
std::optional<std::string> amount_refusal(std::int64_t kurus, std::string_view field);

// A stored text argument named `field` in the refusal, by its kind's rule; a
// blank one is the handler's to refuse or to fill.
std::optional<std::string> text_argument_refusal(std::string_view value, platform::TextKind kind, std::string_view field);

}  // namespace pelvaro::core
