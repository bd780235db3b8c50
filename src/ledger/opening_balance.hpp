#pragma once
// An opening balance is the opened account's first row (a money movement,
// or a current-account line of kind "DEVİR") and an opening entry against
// 500 Sermaye: a balance held or owed to the shop on the account's debit
// side, one the shop owes (or an overdraft) on its credit side. Runs inside
// the caller's transaction; an amount of 0 posts nothing.
#include <cstdint>
#include <string>

#include "db/connection.hpp"

namespace pelvaro::ledger {

struct OpeningBalance {
  std::string account_id;
  std::string account_type;  // the money account's kind, or the current account's
  std::string name;
  std::int64_t amount = 0;  // signed, as the account's balance
  std::int64_t now = 0;
};

[[nodiscard]] db::DbResult<void> post_money_account_opening(db::Connection& conn, const OpeningBalance& o);
[[nodiscard]] db::DbResult<void> post_current_account_opening(db::Connection& conn, const OpeningBalance& o);

}  // namespace pelvaro::ledger
