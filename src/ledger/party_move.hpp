#pragma once
// A current account whose kind changes (customer ↔ supplier) takes its
// balance from one party account of the journal to the other (120 and 320):
// the entry "Cari Tür Değişikliği: {name}" moves it there too. Runs inside
// the caller's transaction.
#include <cstdint>
#include <string>

#include "db/connection.hpp"

namespace pelvaro::ledger {

struct PartyMove {
  std::string account_id;  // the entry's reference
  std::string account_name;
  std::string old_type;  // the current account's kind before and after
  std::string new_type;
  std::int64_t balance = 0;  // the account's balance; below zero it moves the other way
  std::int64_t now = 0;
};

// Nothing is posted when the balance is 0 or both kinds keep one party
// account.
[[nodiscard]] db::DbResult<void> post_party_move(db::Connection& conn, const PartyMove& m);

}  // namespace pelvaro::ledger
