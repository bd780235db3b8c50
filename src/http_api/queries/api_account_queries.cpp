/*
 * Builds the JSON object for one account row, converting its stored amounts to lira on the way.
 */
#include "http_api/queries/api_account_queries.hpp"

#include <cstdlib>

#include "platform/money_text.hpp"

namespace pelvaro::http_api {

json::ObjectBuilder account_to_json(const AccountRow& item) {
  const std::int64_t balance = item.current_balance;
  json::ObjectBuilder o;
  o.set("id", item.id);
  o.set("type", item.account_type);
  o.set("code", item.code);
  o.set("name", item.name);
  o.set("tax_office", item.tax_office);
  o.set("tax_number", item.tax_number);
  o.set("phone", item.phone);
  o.set("email", item.email);
  o.set("address", item.address);
  o.set("credit_limit", platform::lira_number(item.credit_limit));
  // The sign dropped here is told by balance_status, so both must come from the same balance:
  // -2500 kuruş gives 25 and ALACAKLI.
  o.set("balance", std::abs(platform::lira_number(balance)));
  o.set("balance_status", balance > 0 ? "BORÇLU" : balance < 0 ? "ALACAKLI" : "SIFIR");
  return o;
}

}  // namespace pelvaro::http_api
