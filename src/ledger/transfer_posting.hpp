#pragma once
// A virman: money moved from one money account to another, both movements
// and the journal's entry (the receiving account ← the giving one)
// together. Runs inside the caller's transaction.
#include <cstdint>
#include <string>

#include "db/connection.hpp"

namespace pelvaro::ledger {

struct TransferPosting {
  std::string reference;
  std::string from_account_id;
  std::string to_account_id;
  std::int64_t amount = 0;  // at least 1
  std::string notes;
  std::int64_t now = 0;
};

// An account no row holds is refused in words ("Çıkış kasa/banka hesabı
// bulunamadı", "Giriş kasa/banka hesabı bulunamadı").
[[nodiscard]] db::DbResult<void> post_transfer(db::Connection& conn, const TransferPosting& t);

}  // namespace pelvaro::ledger
