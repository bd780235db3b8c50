#pragma once
// Current accounts (customers and suppliers) as the local API shows them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "json/json.hpp"
#include "queries/row.hpp"

namespace pelvaro::http_api {

// The card's columns as stored, then the amounts as the API shows them.
struct AccountItem {
  std::string id, account_type, code, name;
  std::optional<std::string> tax_office, tax_number, phone, email, address;
  double credit_limit = 0.0;
  double balance = 0.0;        // never negative
  std::string balance_status;  // "BORÇLU", "ALACAKLI" or "SIFIR"
};

struct AccountPage {
  std::uint64_t total = 0;
  std::vector<AccountItem> items;
};

json::ObjectBuilder account_to_json(const AccountItem& item);

// The eleven columns id, account_type, code, name, tax_office, tax_number,
// phone, email, address, credit_limit, current_balance.
[[nodiscard]] db::DbResult<AccountItem> map_api_account_row(const queries::Row& r);

// "CUSTOMER" or "SUPPLIER" from a loosely written type; none for other words.
std::optional<std::string> account_type_filter(const std::optional<std::string>& type);

// Active accounts by name, filtered by type and by text on name, code and
// tax number.
[[nodiscard]] db::DbResult<AccountPage> query_api_accounts_page(db::Connection& conn, const std::optional<std::string>& type,
                                                  const std::optional<std::string>& q, std::uint64_t page,
                                                  std::uint64_t limit);
// The first active account by tax number, else by code, else by text; none
// when nothing matches or nothing usable was given. A failing statement is
// an error, not a miss.
[[nodiscard]] db::DbResult<std::optional<AccountItem>> lookup_api_account(db::Connection& conn,
                                                            const std::optional<std::string>& tax_no,
                                                            const std::optional<std::string>& code,
                                                            const std::optional<std::string>& q,
                                                            const std::optional<std::string>& type);
[[nodiscard]] db::DbResult<std::optional<AccountItem>> get_api_account_by_id(db::Connection& conn, const std::string& id);

}  // namespace pelvaro::http_api
