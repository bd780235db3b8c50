/*
 * Moves an amount between two accounts. erp_execute_virman checks the payload and makes the
 * reference before any database work, then runs execute_virman_job through db.write. The job posts
 * and commits in one transaction, and its error comes back as display text.
 */
#include "accounting/virman.hpp"

#include <fmt/format.h>

#include "accounting/cash_bank_accounts.hpp"
#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "ledger/transfer_posting.hpp"
#include "platform/random_id.hpp"
#include "queries/runner.hpp"

namespace pelvaro::accounting {

namespace {

constexpr std::string_view kDefaultNotes = "Hesaplar Arası Virman";

}  // namespace

std::expected<std::string, std::string> erp_execute_virman(const db::DbState& db, const ExecuteVirmanPayload& payload) {
  // Ids compare byte for byte: "cb-01" and "CB-01" are two accounts.
  if (payload.from_account_id == payload.to_account_id)
    return std::unexpected(std::string("Çıkış ve giriş hesabı aynı olamaz"));
  if (payload.amount < 1) return std::unexpected(std::string("Transfer tutarı pozitif olmalıdır"));
  // At second 1700000000 this gives, say, "VRM-1700000000-3fa91c07"; the random part tells
  // transfers of one second apart.
  std::string reference = fmt::format("VRM-{}-{}", platform::unix_now(), platform::uuid_prefix(8));
  auto done = db.write([payload, reference = std::move(reference)](db::Connection& c) {
    return execute_virman_job(c, payload, reference);
  });
  if (!done) return std::unexpected(done.error().display());
  return std::move(*done);
}

db::DbResult<std::string> execute_virman_job(db::Connection& conn, const ExecuteVirmanPayload& p,
                                             const std::string& reference) {
  auto tx = TRY(db::Transaction::begin(conn));
  const std::int64_t now = platform::unix_now();
  // Only absent notes get the default; an empty text stays as sent.
  const std::string notes = p.notes ? *p.notes : std::string(kDefaultNotes);
  TRY_VOID(ledger::post_transfer(conn, {reference, p.from_account_id, p.to_account_id, p.amount, notes, now}));
  // A failed posting returns before this, so nothing of it is committed.
  TRY_VOID(db::commit_transaction(tx));
  return reference;
}

}  // namespace pelvaro::accounting
