/*
 * Creates and deletes cash, bank and terminal accounts, and finds the account other jobs move
 * money in. The two erp_ commands copy their input into a writer job, whose body opens its own
 * transaction, runs its checks and commits last, so a refusal leaves no partial change. The
 * look-ups open no transaction and run on the connection they are given. Creation settles the type
 * first, because a generated code takes its prefix from it, then inserts the row and posts the
 * opening balance.
 */
#include "accounting/cash_bank_accounts.hpp"

#include <fmt/format.h>

#include <limits>

#include "db/execute.hpp"
#include "db/unique_refusal.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "ledger/opening_balance.hpp"
#include "ledger/payment_methods.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"
#include "queries/runner.hpp"

namespace pelvaro::accounting {

// An unknown type is not refused but becomes CASH, so callers get one of three values whatever the
// input.
std::string normalize_cash_bank_type(const std::string& account_type) {
  std::string kind = platform::normalize_kind(account_type);
  if (kind == "BANK" || kind == "POS") return kind;
  return "CASH";
}

namespace {
const char* cash_bank_code_prefix(const std::string& type) {
  return type == "BANK" ? "BNK" : type == "POS" ? "POS" : "KASA";
}
}  // namespace

// The number stays within 10..99: now = 1000 leaves 10 after the modulo and gives KASA-20 for a
// cash box. A negative clock counts as 0 and gives 10.
std::string generated_cash_bank_code(const std::string& type, std::int64_t now) {
  return fmt::format("{}-{:02}", cash_bank_code_prefix(type), (now < 0 ? 0 : now) % 90 + 10);
}

namespace {

// The clock's code when no account holds it yet; else the next free one of
// the same prefix after it (10..99 in turn, then three figures and more), so
// that two accounts opened within the same second both get a code.
db::DbResult<std::string> free_cash_bank_code(db::Connection& conn, const std::string& type, std::int64_t now) {
  auto taken = [&conn](const std::string& code) {
    return queries::query_row(conn, "SELECT EXISTS(SELECT 1 FROM cash_bank_accounts WHERE code = ?1)",
                              queries::boolean_column, code);
  };
  // The search starts at the number the clock alone would give. Values below 90 pass through the
  // generator's own modulo unchanged, so each step yields a different code: first = 89 tries 99,
  // then wraps to 10.
  const std::int64_t first = (now < 0 ? 0 : now) % 90;
  for (std::int64_t step = 0; step < 90; ++step) {
    std::string code = generated_cash_bank_code(type, (first + step) % 90);
    if (!TRY(taken(code))) return code;
  }
  // Reached only when all ninety two-figure codes of the prefix are taken. The loop has no upper
  // bound; it ends at the first free code or at a failing read.
  for (std::int64_t n = 100;; ++n) {
    std::string code = fmt::format("{}-{}", cash_bank_code_prefix(type), n);
    if (!TRY(taken(code))) return code;
  }
}

}  // namespace

db::DbResult<bool> cash_bank_account_exists(db::Connection& conn, const std::string& id) {
  return queries::query_row(conn, "SELECT EXISTS(SELECT 1 FROM cash_bank_accounts WHERE id = ?1)",
                            queries::boolean_column, id);
}

db::DbResult<std::int64_t> cash_bank_account_balance(db::Connection& conn, const std::string& id) {
  return queries::query_row(conn, "SELECT balance FROM cash_bank_accounts WHERE id = ?1", queries::integer_column,
                            id);
}

db::DbError unknown_cash_bank_account(std::string_view id) {
  return db::DbError::validation(fmt::format("Seçilen kasa/banka hesabı bulunamadı: {}", id));
}

db::DbResult<std::optional<std::string>> choose_cash_bank_account(db::Connection& conn, std::string_view requested) {
  std::string chosen = platform::trim(requested);
  if (chosen.empty()) return default_cash_bank_account_id(conn);
  auto exists = cash_bank_account_exists(conn, chosen);
  // A failed look-up and a missing account give the same refusal. A named account never falls back
  // to the default, which would move the money somewhere the user did not choose.
  if (!exists || !*exists) return std::unexpected(unknown_cash_bank_account(chosen));
  return std::optional<std::string>(std::move(chosen));
}

db::DbResult<std::optional<std::string>> default_cash_bank_account_id(db::Connection& conn) {
  // No flagged row is an empty result, while a read error stays an error. Were several rows
  // flagged, the query sets no order among them.
  return queries::or_absent(queries::query_row(conn, "SELECT id FROM cash_bank_accounts WHERE is_default = 1 LIMIT 1",
                                               queries::text_column));
}

db::DbResult<CashBankAccountRow> erp_create_cash_bank_account(const db::DbState& db,
                                                              const CreateCashBankAccountPayload& payload) {
  return db.write([payload](db::Connection& c) { return create_cash_bank_account_body(c, payload); });
}

db::DbResult<CashBankAccountRow> create_cash_bank_account_body(db::Connection& conn,
                                                               const CreateCashBankAccountPayload& payload) {
  std::string name = platform::trim(payload.name);
  if (name.empty()) return std::unexpected(db::DbError::validation("Hesap adı boş olamaz"));
  const std::string type = normalize_cash_bank_type(payload.account_type);
  // The currency keeps its spaces: only its letters are raised.
  const std::string currency = payload.currency ? platform::to_upper(*payload.currency) : std::string("TRY");
  const std::int64_t opening = payload.initial_balance.value_or(0);
  // Opened before the search for a free code, so that the search, the insert and the opening entry
  // belong to one transaction.
  auto tx = TRY(db::Transaction::begin(conn));
  std::string code;
  if (payload.code && !platform::is_blank(*payload.code)) {
    // A code given by the user is never swapped for a free one; if it is taken, the insert below
    // refuses it in words.
    code = platform::to_upper(platform::trim(*payload.code));
  } else {
    code = TRY(free_cash_bank_code(conn, type, platform::unix_now()));
  }
  const std::string id = fmt::format("cb-{}-{}", platform::unix_now(), platform::uuid_prefix(6));
  const std::int64_t created_at = platform::unix_now();
  // The row starts at balance 0 because the opening posting brings the amount in. Writing it here
  // as well would count it twice.
  TRY_VOID(db::tell_unique(db::execute(conn,
                                       "INSERT INTO cash_bank_accounts (id, account_type, code, name, currency, "
                                       "balance, is_default, created_at) VALUES (?1, ?2, ?3, ?4, ?5, 0, 0, ?6)",
                                       id, type, code, name, currency, created_at),
                           "cash_bank_accounts.code", "Bu hesap kodu başka bir kasa/banka hesabında kayıtlı", code));
  // The opening balance is the account's first movement, with its opening entry.
  TRY_VOID(ledger::post_money_account_opening(conn, {id, type, name, opening, created_at}));
  TRY_VOID(db::commit_transaction(tx));
  // Built from the values just written, not read back: the balance is the opening amount and the
  // default flag is off, as inserted.
  return CashBankAccountRow{id, type, code, name, currency, opening, false};
}

db::DbResult<bool> erp_delete_cash_bank_account(const db::DbState& db, const std::string& account_id) {
  return db.write([account_id](db::Connection& c) { return delete_cash_bank_account_body(c, account_id); });
}

// The checks run from the account itself to what depends on it: existence, default flag, expenses,
// movements, last of its kind. The first that applies gives the user the reason, and the delete
// runs only when none does.
db::DbResult<bool> delete_cash_bank_account_body(db::Connection& conn, const std::string& account_id) {
  auto tx = TRY(db::Transaction::begin(conn));
  auto is_default = TRY(queries::or_absent(queries::query_row(
      conn, "SELECT is_default FROM cash_bank_accounts WHERE id = ?1", queries::integer_column, account_id)));
  // Empty means no such row; an existing account that is not the default holds a 0 and passes.
  if (!is_default) return std::unexpected(unknown_cash_bank_account(account_id));
  if (*is_default == 1) return std::unexpected(db::DbError::validation("Varsayılan kasa/banka hesabı silinemez"));
  // A failing read ends the job: guessing "no expenses" would only lead to
  // a delete that the expenses' references refuse anyway.
  const bool has_expenses =
      TRY(queries::query_row(conn, "SELECT EXISTS(SELECT 1 FROM expenses WHERE cash_bank_account_id = ?1)",
                             queries::boolean_column, account_id));
  if (has_expenses)
    return std::unexpected(db::DbError::validation("Masraf kaydı bulunan kasa/banka hesabı silinemez"));
  // The movements are the account's history and the other half of transfers
  // and payments: an account that has any stays.
  const bool has_movements =
      TRY(queries::query_row(conn, "SELECT EXISTS(SELECT 1 FROM cash_bank_transactions WHERE account_id = ?1)",
                             queries::boolean_column, account_id));
  if (has_movements)
    return std::unexpected(db::DbError::validation("Hareket kaydı bulunan kasa/banka hesabı silinemez"));
  // The till's methods each need an account of their kind: the last one
  // of a kind a method needs stays, or its sales would be refused.
  const std::string type = TRY(queries::query_row(
      conn, "SELECT account_type FROM cash_bank_accounts WHERE id = ?1", queries::text_column, account_id));
  // Only a kind that some till method needs is guarded. If a method needs POS, the sole POS
  // account stays, but one of two may go. The account's own id is left out of the count, or it
  // would always find itself.
  if (const auto method = ledger::till_method_needing(normalize_cash_bank_type(type))) {
    const bool another = TRY(queries::query_row(
        conn, "SELECT EXISTS(SELECT 1 FROM cash_bank_accounts WHERE account_type = ?1 AND id != ?2)",
        queries::boolean_column, std::string(method->money_account_type), account_id));
    if (!another)
      return std::unexpected(db::DbError::validation(
          fmt::format("{} ödemelerinin gireceği son {} hesabı silinemez", method->label,
                      ledger::money_account_kind_text(method->money_account_type))));
  }
  TRY_VOID(db::execute(conn, "DELETE FROM cash_bank_accounts WHERE id = ?1", account_id));
  TRY_VOID(db::commit_transaction(tx));
  return true;
}

}  // namespace pelvaro::accounting
