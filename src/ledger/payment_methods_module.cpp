#include "ledger/payment_methods_module.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "json/writer.hpp"
#include "ledger/payment_methods.hpp"

namespace pelvaro::ledger {
namespace {

// A TypeScript string literal: JSON's quoting is TypeScript's too.
std::string literal(std::string_view text) {
  std::string out;
  json::append_string(out, text);
  return out;
}

std::string row(const PaymentMethod& m) {
  return fmt::format("  {{ code: {}, label: {}, words: {}, tillKey: {} }},\n", literal(m.code), literal(m.label),
                     literal(m.words), literal(m.till_key));
}

}  // namespace

std::string payment_methods_module() {
  std::string out =
      "// Generated from the ledger's table of payment methods (src/ledger/payment_methods.cpp)\n"
      "// by `pelvaro-cli payment-methods-ts > " +
      std::string(kPaymentMethodsModulePath) +
      "`; do not edit it by hand.\n"
      "\n"
      "export interface PaymentMethodInfo {\n"
      "  readonly code: string;\n"
      "  readonly label: string;\n"
      "  // The method within a sentence.\n"
      "  readonly words: string;\n"
      "  // The key of its till button; empty: not offered at the till.\n"
      "  readonly tillKey: string;\n"
      "}\n"
      "\n"
      "// Every method a sale may name.\n"
      "export const PAYMENT_METHODS = [\n";
  for (const PaymentMethod& m : payment_methods()) out += row(m);
  out +=
      "] as const satisfies readonly PaymentMethodInfo[];\n"
      "\n"
      "// The till's payment buttons, in the order of their keys.\n"
      "export const TILL_METHODS = [\n";
  std::vector<PaymentMethod> till;
  for (const PaymentMethod& m : payment_methods())
    if (m.offered_at_till()) till.push_back(m);
  std::stable_sort(till.begin(), till.end(),
                   [](const PaymentMethod& a, const PaymentMethod& b) { return a.till_key < b.till_key; });
  for (const PaymentMethod& m : till) out += row(m);
  out +=
      "] as const satisfies readonly PaymentMethodInfo[];\n"
      "\n"
      "export type TillMethodCode = (typeof TILL_METHODS)[number][\"code\"];\n";
  return out;
}

}  // namespace pelvaro::ledger
