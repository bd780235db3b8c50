#pragma once
// A payment or collection on a current account: the account's statement
// line and, when money moves, the money account's movement, with the
// journal's entry of the same (money against the party's account); without
// money moving, a debit note charges the account against 649 and a credit
// note lets it off against 659. Runs inside the caller's transaction.
#include <cstdint>
#include <optional>
#include <string>

#include "db/connection.hpp"

namespace pelvaro::ledger {

struct AccountPayment {
  std::string posting_id;  // the line's id and every row's reference
  std::string account_id;
  std::string account_type;  // the current account's kind
  std::string account_name;
  std::string doc_type;  // the statement line's kind
  bool collection = false;
  std::int64_t amount = 0;  // at least 1
  std::optional<std::string> description;
  std::optional<std::string> money_account_id;  // none: no money moves
  std::int64_t now = 0;
};

// False when no money account has money_account_id: nothing is written.
[[nodiscard]] db::DbResult<bool> post_account_payment(db::Connection& conn, const AccountPayment& p);

}  // namespace pelvaro::ledger
