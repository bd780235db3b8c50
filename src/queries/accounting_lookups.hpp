#pragma once
// Lookups on the cash, bank and terminal accounts, the current accounts and
// the general journal. See lookups.hpp for how failures come back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"

namespace pelvaro::queries {

struct CashAccountRow {
  std::string id;
  std::int64_t balance = 0;
};
// The first account of a type ("CASH", "BANK", "POS"), the default one first,
// else the oldest (ties by id); none when the type has no account.
[[nodiscard]] db::DbResult<std::optional<CashAccountRow>> default_cash_account(db::Connection& conn,
                                                                              std::string_view account_type);

[[nodiscard]] db::DbResult<bool> account_exists(db::Connection& conn, std::string_view account_id);
// "Cari hesap bulunamadı: <id>", what every command says of a current
// account that no row holds.
[[nodiscard]] std::string unknown_account_text(std::string_view account_id);
// A card that a command names exists: an unknown one is NotFound with
// unknown_account_text.
[[nodiscard]] db::DbResult<void> require_known_account(db::Connection& conn, std::string_view account_id);

[[nodiscard]] db::DbResult<bool> expense_category_exists(db::Connection& conn, std::string_view category_id);

struct CreditAccountRow {
  std::int64_t current_balance = 0;
  std::int64_t credit_limit = 0;
  std::int64_t is_active = 0;
};
// An unknown account is "Query returned no rows".
[[nodiscard]] db::DbResult<CreditAccountRow> credit_account(db::Connection& conn, std::string_view account_id);

// What customers owe the shop: the positive balances of the customer
// current accounts and of the customers' own cards (their debits less their
// credits), whether or not a card is still active.
[[nodiscard]] db::DbResult<std::int64_t> customer_receivables(db::Connection& conn);

}  // namespace pelvaro::queries
