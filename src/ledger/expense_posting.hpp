#pragma once
// An expense paid out of a money account, and its deletion. Runs inside the
// caller's transaction.
#include <cstdint>
#include <string>

#include "db/connection.hpp"

namespace pelvaro::ledger {

struct ExpensePosting {
  std::string expense_id;
  std::string money_account_id;
  std::int64_t amount = 0;  // at least 1
  std::string text;            // the movement's and the entry's description
  std::string reference_text;  // ends each line's description: the receipt's number, else the expense's id
  std::int64_t now = 0;
};

// The money leaves the account (an EXPENSE movement) and the journal posts
// 770 ← the account's money account, together. False when no money account
// has the id: nothing is written.
[[nodiscard]] db::DbResult<bool> post_expense(db::Connection& conn, const ExpensePosting& e);

// The expense's posting stays and is reversed: the account gets its money
// back with a movement of its own ("Masraf İptali: {id}") and the journal
// gets the reversing entry, dated now.
[[nodiscard]] db::DbResult<void> reverse_expense(db::Connection& conn, const std::string& expense_id, std::int64_t now);

}  // namespace pelvaro::ledger
