#pragma once
// Current accounts (customers and suppliers) as the local API shows them:
// the amounts in lira, the balance without its sign and with its side.
#include "json/json.hpp"
#include "json/types/accounting_types.hpp"

namespace pelvaro::http_api {

json::ObjectBuilder account_to_json(const AccountRow& item);

}  // namespace pelvaro::http_api
