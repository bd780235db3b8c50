/*
 * Turns a signed opening amount into two records that must agree: the account's own first row and
 * a journal entry. Both public functions work out the magnitude first, write the row next and
 * finish in post_opening_entry, with the sign of the amount choosing the side in each. A failure
 * after the row is written is returned as an error, and undoing the row is left to the caller's
 * transaction.
 */
#include "ledger/opening_balance.hpp"

#include <fmt/format.h>

#include <limits>

#include "db/try.hpp"
#include "ledger/internal/event_entry.hpp"
#include "ledger/internal/account_movement.hpp"
#include "ledger/chart_of_accounts.hpp"
#include "ledger/internal/money_movement.hpp"
#include "ledger/posting_rules.hpp"
#include "platform/random_id.hpp"

namespace pelvaro::ledger {
namespace {

constexpr std::string_view kOpeningText = "Açılış Devir Bakiyesi";

// The entry of an opening of `magnitude` on chart account `code`.
db::DbResult<void> post_opening_entry(db::Connection& conn, const OpeningBalance& o, std::string code,
                                      std::string code_name, std::int64_t magnitude) {
  PostingInput in;
  // The sign survives only in the choice of rule, as the amounts below are magnitudes: -5000
  // becomes OpeningCredit with net 5000, which debits capital and credits the opened account.
  in.event = o.amount > 0 ? PostingEvent::OpeningDebit : PostingEvent::OpeningCredit;
  // Both opening rules take the opened account from the counter slot, even when it is a cash or
  // bank account, so money_account stays empty.
  in.counter_account = std::move(code);
  in.counter_name = std::move(code_name);
  in.net = magnitude;
  in.taxable = magnitude;
  in.reference = o.name;
  JournalEntry entry;
  entry.date = o.now;
  entry.reference_id = o.account_id;
  entry.description = fmt::format("{}: {}", kOpeningText, o.name);
  (void)TRY(post_event(conn, in, std::move(entry), o.now));
  return {};
}

db::DbResult<std::int64_t> magnitude_of(std::int64_t amount, std::string_view overflow) {
  // The most negative value has no positive counterpart in 64 bits and negating it would overflow,
  // so it is refused, before either caller has written anything.
  if (amount == std::numeric_limits<std::int64_t>::min())
    return std::unexpected(db::DbError::validation(std::string(overflow)));
  return amount < 0 ? -amount : amount;
}

}  // namespace

db::DbResult<void> post_money_account_opening(db::Connection& conn, const OpeningBalance& o) {
  if (o.amount == 0) return {};
  const std::int64_t magnitude = TRY(magnitude_of(o.amount, "Kasa/banka bakiye taşması"));
  // The signed amount goes in here, not the magnitude, since post_money_movement adds it to the
  // stored balance and takes the magnitude itself.
  const auto moved = TRY(post_money_movement(
      conn, {o.account_id, o.amount > 0 ? "INCOME" : "EXPENSE", o.amount, std::nullopt, std::string(kOpeningText), o.now}));
  // An empty result means the account row does not exist; stopping here keeps the journal from
  // getting an entry without a movement behind it.
  if (!moved) return std::unexpected(db::DbError::validation(fmt::format("Seçilen kasa/banka hesabı bulunamadı: {}", o.account_id)));
  return post_opening_entry(conn, o, std::string(money_journal_account(o.account_type)), std::string(), magnitude);
}

db::DbResult<void> post_current_account_opening(db::Connection& conn, const OpeningBalance& o) {
  if (o.amount == 0) return {};
  // The current-account line carries the amount on one side and 0 on the other: 7500 gives debit
  // 7500 and credit 0, -7500 gives debit 0 and credit 7500.
  const std::int64_t magnitude = TRY(magnitude_of(o.amount, "Cari bakiye taşması"));
  (void)TRY(post_account_movement(
      conn, {fmt::format("act-open-{}-{}", o.now, platform::uuid_prefix(8)), o.account_id, "DEVİR",
             o.amount > 0 ? magnitude : 0, o.amount > 0 ? 0 : magnitude, std::string(kOpeningText), o.account_id,
             o.now}));
  const std::string_view code = party_journal_account(o.account_type);
  // The name's prefix is chosen by the resolved code, not by the account type, so it cannot
  // disagree with the account posted to.
  const bool supplier = code == kPayablesAccount;
  return post_opening_entry(conn, o, std::string(code), fmt::format("{} - {}", supplier ? "Satıcılar" : "Alıcılar", o.name),
                            magnitude);
}

}  // namespace pelvaro::ledger
