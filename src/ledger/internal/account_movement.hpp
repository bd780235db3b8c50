#pragma once
// A line on a current account's statement: the account's balance moves by
// debit − credit (checked for overflow) and the line records the balance it
// left. Runs inside the caller's transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"

namespace pelvaro::ledger {

struct AccountMovement {
  std::string id;
  std::string account_id;
  std::string doc_type;
  std::int64_t debit = 0;
  std::int64_t credit = 0;
  std::optional<std::string> description;
  std::optional<std::string> reference_id;
  std::int64_t date = 0;
  // When the line was written; the statement's date when not given.
  std::optional<std::int64_t> written_at;
};

// The balance the line left. An account no row holds is NotFound with the
// accounts' one not-found text.
[[nodiscard]] db::DbResult<std::int64_t> post_account_movement(db::Connection& conn, const AccountMovement& m);

}  // namespace pelvaro::ledger
