#include "accounting/account_deletion.hpp"

#include <fmt/format.h>

#include <limits>
#include <string>

#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "platform/money_text.hpp"
#include "queries/accounting_lookups.hpp"
#include "queries/columns.hpp"
#include "queries/runner.hpp"

namespace pelvaro::accounting {

namespace {

constexpr std::string_view kDeleteSql = "DELETE FROM accounts WHERE id = ?1";
constexpr std::string_view kDeactivateSql = "UPDATE accounts SET is_active = 0 WHERE id = ?1";

// Whether the card must stay (deactivated) rather than go. Postings,
// invoices and cheques refer to it, or it still carries a balance. An id
// without a card counts as a zero balance; any other failing read ends the
// job, since deleting on a guess would cascade its postings away.
[[nodiscard]] db::DbResult<bool> account_in_use(db::Connection& conn, const std::string& id) {
  static constexpr std::string_view kRefs[] = {
      "SELECT EXISTS(SELECT 1 FROM account_transactions WHERE account_id = ?1)",
      "SELECT EXISTS(SELECT 1 FROM invoices WHERE account_id = ?1)",
      "SELECT EXISTS(SELECT 1 FROM cheques_promissory WHERE account_id = ?1)",
  };
  bool used = false;
  for (auto sql : kRefs) used = TRY(queries::query_row(conn, sql, queries::boolean_column, id)) || used;
  const std::int64_t balance = TRY(queries::or_default(
      queries::query_row(conn, "SELECT COALESCE(current_balance, 0) FROM accounts WHERE id = ?1",
                         queries::integer_column, id),
      std::int64_t{0}));
  return used || balance != 0;
}

struct NameBalance {
  std::string name;
  std::int64_t balance = 0;
};

// A card that still carries a balance is refused in words: deactivating it
// would hide what is owed from every list that shows active cards. An id
// without a card passes (the deletion says so on its own).
[[nodiscard]] db::DbResult<void> refuse_open_balance(db::Connection& conn, const std::string& id) {
  const auto card = TRY(queries::or_absent(queries::query_row(
      conn, "SELECT name, COALESCE(current_balance, 0) FROM accounts WHERE id = ?1",
      [](const queries::Row& r) { return queries::read_columns(r, &NameBalance::name, &NameBalance::balance); }, id)));
  if (!card || card->balance == 0) return {};
  const std::int64_t magnitude = card->balance == std::numeric_limits<std::int64_t>::min()
                                     ? std::numeric_limits<std::int64_t>::max()
                                     : (card->balance < 0 ? -card->balance : card->balance);
  return std::unexpected(db::DbError::validation(
      fmt::format("Bakiyesi bulunan cari hesap silinemez: {} ({} TL {}). Önce bakiyeyi kapatınız.", card->name,
                  platform::lira_comma_text(magnitude), card->balance > 0 ? "borç" : "alacak")));
}

}  // namespace

db::DbResult<void> erp_delete_account(const db::DbState& db, const std::string& account_id) {
  return db.write([account_id](db::Connection& c) { return delete_account_job(c, account_id); });
}

db::DbResult<std::uint64_t> erp_bulk_delete_accounts(const db::DbState& db, const std::vector<std::string>& ids) {
  return db.write([ids](db::Connection& c) { return bulk_delete_accounts_job(c, ids); });
}

db::DbResult<void> delete_account_job(db::Connection& conn, const std::string& account_id) {
  if (account_id == kRetailAccountId)
    return std::unexpected(db::DbError::validation(
        "Varsayılan 'Perakende Müşteri' kartı sistem genel satış carisi olduğu için silinemez."));
  // Each statement stands alone: no transaction is opened.
  TRY_VOID(queries::require_known_account(conn, account_id));
  TRY_VOID(refuse_open_balance(conn, account_id));
  const bool in_use = TRY(account_in_use(conn, account_id));
  if (!in_use && db::execute(conn, kDeleteSql, account_id)) return {};
  // A refused delete (a reference the look-ups missed) falls back to
  // deactivating the card.
  return db::execute(conn, kDeactivateSql, account_id);
}

db::DbResult<std::uint64_t> bulk_delete_accounts_job(db::Connection& conn, const std::vector<std::string>& ids) {
  auto tx = TRY(db::Transaction::begin(conn));
  std::uint64_t count = 0;
  for (const auto& id : ids) {
    if (id == kRetailAccountId) continue;
    // One card with a balance refuses the whole list: nothing of it changes.
    TRY_VOID(refuse_open_balance(conn, id));
    const bool in_use = TRY(account_in_use(conn, id));
    // The write of one card is best effort: each statement runs under its
    // own savepoint so a refused one leaves the other cards' changes intact.
    const auto attempt = [&](std::string_view sql) -> db::DbResult<bool> {
      auto sp = TRY(db::Savepoint::begin(conn, "bulk_delete_account"));
      if (!db::execute(conn, sql, id)) return false;  // the savepoint rolls back
      TRY_VOID(sp.release());
      return true;
    };
    bool deleted = false;
    if (!in_use) deleted = TRY(attempt(kDeleteSql));
    if (!deleted) (void)TRY(attempt(kDeactivateSql));
    ++count;
  }
  TRY_VOID(db::commit_transaction(tx));
  return count;
}

}  // namespace pelvaro::accounting
