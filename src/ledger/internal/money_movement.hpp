#pragma once
// The one writer of a money account's movement: the balance moves by the
// signed amount (checked for overflow) and the movement row records the
// balance it left, under one id form "cbt-{created_at}-{8 hex digits}". Runs inside the caller's
// transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"

namespace pelvaro::ledger {

struct MoneyMovement {
  std::string account_id;
  std::string_view trans_type;  // INCOME, EXPENSE, TRANSFER_IN, TRANSFER_OUT
  std::int64_t delta = 0;       // what the balance moves by; the row keeps its magnitude
  std::optional<std::string> reference_id;
  std::optional<std::string> description;
  std::int64_t created_at = 0;
};

// The balance the movement left; none (and nothing written) when no money
// account has the id.
[[nodiscard]] db::DbResult<std::optional<std::int64_t>> post_money_movement(db::Connection& conn,
                                                                            const MoneyMovement& m);

// The kind ("CASH", "BANK", "POS") of a money account; none when no account
// has the id.
[[nodiscard]] db::DbResult<std::optional<std::string>> money_account_type(db::Connection& conn,
                                                                         std::string_view account_id);

// The journal account of a money account (ledger::money_journal_account of
// its kind); an unknown account is kept as cash.
[[nodiscard]] db::DbResult<std::string> money_account_code(db::Connection& conn, std::string_view account_id);

}  // namespace pelvaro::ledger
