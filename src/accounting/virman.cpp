#include "accounting/virman.hpp"

#include <fmt/format.h>

#include "accounting/cash_bank_accounts.hpp"
#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "ledger/money_movement.hpp"
#include "ledger/posting_rules.hpp"
#include "platform/random_id.hpp"
#include "queries/runner.hpp"

namespace pelvaro::accounting {

namespace {

constexpr std::string_view kDefaultNotes = "Hesaplar Arası Virman";
// The account's movement, or the refusal in words when no account has the id.
[[nodiscard]] db::DbResult<void> move_or_refuse(db::Connection& conn, ledger::MoneyMovement movement,
                                                std::string_view missing) {
  if (!TRY(ledger::post_money_movement(conn, movement))) return std::unexpected(db::DbError::validation(std::string(missing)));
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
  const std::string notes = p.notes ? *p.notes : std::string(kDefaultNotes);
  // amount >= 1, so its negation cannot overflow.
  TRY_VOID(move_or_refuse(conn,
                          {p.from_account_id, "TRANSFER_OUT", -p.amount, reference,
                           fmt::format("Virman Çıkış: {}", notes), now},
                          "Çıkış kasa/banka hesabı bulunamadı"));
  TRY_VOID(move_or_refuse(conn,
                          {p.to_account_id, "TRANSFER_IN", p.amount, reference, fmt::format("Virman Giriş: {}", notes),
                           now},
                          "Giriş kasa/banka hesabı bulunamadı"));
  ledger::MoneyEvent entry;
  entry.event = ledger::PostingEvent::Transfer;
  entry.money_account = TRY(ledger::money_account_code(conn, p.to_account_id));
  entry.counter_account = TRY(ledger::money_account_code(conn, p.from_account_id));
  entry.amount = p.amount;
  entry.reference_id = reference;
  entry.reference_text = notes;
  entry.description = fmt::format("Virman: {}", notes);
  entry.date = now;
  (void)TRY(ledger::post_money_event(conn, entry));
  TRY_VOID(db::commit_transaction(tx));
  return reference;
}

}  // namespace pelvaro::accounting
