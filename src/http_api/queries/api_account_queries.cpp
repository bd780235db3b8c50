#include "http_api/queries/api_account_queries.hpp"

#include <cstdlib>

#include "db/try.hpp"
#include "platform/money_text.hpp"
#include "http_api/queries/search_pattern.hpp"
#include "http_api/paging.hpp"
#include "http_api/queries/bound_values.hpp"
#include "http_api/queries/row_fallbacks.hpp"
#include "http_api/query_params.hpp"
#include "platform/text.hpp"
#include "queries/columns.hpp"
#include "queries/runner.hpp"

namespace pelvaro::http_api {

namespace {

constexpr std::string_view kAccountColumns =
    "SELECT id, account_type, code, name, tax_office, tax_number, phone, email, address, credit_limit, "
    "current_balance\nFROM accounts\n";


// One lookup step: the first row, none for no row.
template <class... Args>
[[nodiscard]] db::DbResult<std::optional<AccountItem>> account_lookup_row(db::Connection& conn, std::string_view condition,
                                                            const Args&... args) {
  return queries::or_absent(
      queries::query_row(conn, std::string(kAccountColumns) + std::string(condition), map_api_account_row, args...));
}

}  // namespace

json::ObjectBuilder account_to_json(const AccountItem& item) {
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
  o.set("credit_limit", item.credit_limit);
  o.set("balance", item.balance);
  o.set("balance_status", item.balance_status);
  return o;
}

db::DbResult<AccountItem> map_api_account_row(const queries::Row& r) {
  using A = AccountItem;
  AccountItem a;
  TRY_VOID(queries::read_columns_into(r, 0, a, &A::id, &A::account_type, &A::code, &A::name, &A::tax_office,
                                      &A::tax_number, &A::phone, &A::email, &A::address));
  a.credit_limit = lira_or_zero(r.integer(9));
  const std::int64_t balance = or_value(r.integer(10), std::int64_t{0});
  a.balance = std::abs(platform::lira_number(balance));
  a.balance_status = balance > 0 ? "BORÇLU" : balance < 0 ? "ALACAKLI" : "SIFIR";
  return a;
}

std::optional<std::string> account_type_filter(const std::optional<std::string>& type) {
  if (!type) return std::nullopt;
  std::string t = platform::normalize_kind(*type);
  if (t == "CUSTOMER" || t == "SUPPLIER") return t;
  return std::nullopt;
}

db::DbResult<AccountPage> query_api_accounts_page(db::Connection& conn, const std::optional<std::string>& type,
                                                  const std::optional<std::string>& q, std::uint64_t page,
                                                  std::uint64_t limit) {
  std::string where = "is_active = 1";
  BoundValues params;
  if (auto t = account_type_filter(type)) {
    where += " AND account_type = ?";
    params.emplace_back(std::move(*t));
  }
  if (auto text = trimmed_or_none(q)) {
    where += " AND (turkish_lower(name) LIKE ? OR turkish_lower(code) LIKE ? OR turkish_lower(tax_number) LIKE ?)";
    const std::string pattern = search_pattern(*text);
    for (int i = 0; i < 3; ++i) params.emplace_back(pattern);
  }
  AccountPage out;
  {
    auto stmt = TRY(queries::prepare_one(conn, "SELECT COUNT(*) FROM accounts WHERE " + where));
    TRY_VOID(bind_list(stmt, params));
    if (!TRY(stmt.step())) return std::unexpected(db::DbError::no_rows());
    const std::int64_t n = TRY(queries::Row(stmt).integer(0));
    out.total = n < 0 ? 0 : static_cast<std::uint64_t>(n);
  }
  auto stmt = TRY(queries::prepare_one(
      conn, std::string(kAccountColumns) + "WHERE " + where + "\nORDER BY name ASC\nLIMIT ? OFFSET ?"));
  params.emplace_back(clamp_to_i64(limit));
  params.emplace_back(page_offset(page, limit));
  TRY_VOID(bind_list(stmt, params));
  while (TRY(stmt.step())) out.items.push_back(TRY(map_api_account_row(queries::Row(stmt))));
  return out;
}

db::DbResult<std::optional<AccountItem>> lookup_api_account(db::Connection& conn,
                                                            const std::optional<std::string>& tax_no,
                                                            const std::optional<std::string>& code,
                                                            const std::optional<std::string>& q,
                                                            const std::optional<std::string>& type) {
  const auto kind = account_type_filter(type);
  if (auto tax = trimmed_or_none(tax_no)) {
    auto found = kind ? TRY(account_lookup_row(
                            conn, "WHERE is_active = 1 AND tax_number = ?1 AND account_type = ?2 LIMIT 1", *tax, *kind))
                      : TRY(account_lookup_row(conn, "WHERE is_active = 1 AND tax_number = ?1 LIMIT 1", *tax));
    if (found) return found;
  }
  if (auto c = trimmed_or_none(code)) {
    auto found = kind ? TRY(account_lookup_row(conn, "WHERE is_active = 1 AND code = ?1 AND account_type = ?2 LIMIT 1",
                                               *c, *kind))
                      : TRY(account_lookup_row(conn, "WHERE is_active = 1 AND code = ?1 LIMIT 1", *c));
    if (found) return found;
  }
  if (auto text = trimmed_or_none(q)) {
    const std::string pattern = search_pattern(*text);
    return kind ? account_lookup_row(conn,
                                     "WHERE is_active = 1 AND (turkish_lower(name) LIKE ?1 OR turkish_lower(code) LIKE ?1) AND account_type = ?2 "
                                     "ORDER BY name ASC LIMIT 1",
                                     pattern, *kind)
                : account_lookup_row(conn, "WHERE is_active = 1 AND (turkish_lower(name) LIKE ?1 OR turkish_lower(code) LIKE ?1) ORDER BY name ASC LIMIT 1",
                                     pattern);
  }
  return std::optional<AccountItem>{};
}

db::DbResult<std::optional<AccountItem>> get_api_account_by_id(db::Connection& conn, const std::string& id) {
  return account_lookup_row(conn, "WHERE is_active = 1 AND id = ?1\nLIMIT 1", id);
}

}  // namespace pelvaro::http_api
