#include "accounting/virman.hpp"

#include <fmt/format.h>

#include "accounting/cash_bank_accounts.hpp"
#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "platform/random_id.hpp"
#include "queries/runner.hpp"

namespace pelvaro::accounting {

namespace {

constexpr std::string_view kDefaultNotes = "Hesaplar Arası Virman";
constexpr std::string_view kInsertMovement =
    "INSERT INTO cash_bank_transactions (id, account_id, trans_type, amount, balance_after, reference_id, "
    "description, created_at) VALUES (?1, ?2, ?3, ?4, (SELECT balance FROM cash_bank_accounts WHERE id = ?2), ?5, "
    "?6, ?7)";

[[nodiscard]] db::DbResult<void> move_or_refuse(db::Connection& conn, const std::string& id, std::int64_t delta,
                                  std::string_view missing) {
  if (!TRY(move_cash_bank_balance(conn, id, delta))) return std::unexpected(db::DbError::validation(std::string(missing)));
  return {};
}

}  // namespace

std::expected<std::string, std::string> erp_execute_virman(const db::DbState& db, const ExecuteVirmanPayload& payload) {
  // Ids compare byte for byte: "cb-01" and "CB-01" are two accounts.
  if (payload.from_account_id == payload.to_account_id)
    return std::unexpected(std::string("Çıkış ve giriş hesabı aynı olamaz"));
  if (payload.amount < 1) return std::unexpected(std::string("Transfer tutarı pozitif olmalıdır"));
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
  // amount >= 1, so its negation cannot overflow.
  TRY_VOID(move_or_refuse(conn, p.from_account_id, -p.amount, "Çıkış kasa/banka hesabı bulunamadı"));
  TRY_VOID(move_or_refuse(conn, p.to_account_id, p.amount, "Giriş kasa/banka hesabı bulunamadı"));
  const std::string notes = p.notes ? *p.notes : std::string(kDefaultNotes);
  TRY_VOID(db::execute(conn, kInsertMovement, fmt::format("cbt1-{}-{}", now, platform::uuid_prefix(8)),
                       p.from_account_id, std::string("TRANSFER_OUT"), p.amount, reference,
                       fmt::format("Virman Çıkış: {}", notes), now));
  TRY_VOID(db::execute(conn, kInsertMovement, fmt::format("cbt2-{}-{}", now, platform::uuid_prefix(8)),
                       p.to_account_id, std::string("TRANSFER_IN"), p.amount, reference,
                       fmt::format("Virman Giriş: {}", notes), now));
  TRY_VOID(db::commit_transaction(tx));
  return reference;
}

}  // namespace pelvaro::accounting
