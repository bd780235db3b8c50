#pragma once
// The pages' copy of the table of payment methods: a TypeScript module
// (frontend/src/generated/paymentMethods.ts) holding each method's code,
// label, words and till key, printed by `pelvaro-cli payment-methods-ts`.
// A test fails when the stored module is not this text.
#include <string>
#include <string_view>

namespace pelvaro::ledger {

// Where the module is kept, from the repository's root.
inline constexpr std::string_view kPaymentMethodsModulePath = "frontend/src/generated/paymentMethods.ts";

// The module's text: every method in the table's order, then the till's
// methods in the order of their keys.
[[nodiscard]] std::string payment_methods_module();

}  // namespace pelvaro::ledger
