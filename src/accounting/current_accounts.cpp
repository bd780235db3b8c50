#include "accounting/current_accounts.hpp"

#include <fmt/format.h>

#include "db/execute.hpp"
#include "db/unique_refusal.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "ledger/opening_balance.hpp"
#include "ledger/party_move.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"
#include "queries/accounting_lookups.hpp"
#include "queries/runner.hpp"

namespace pelvaro::accounting {

namespace {

std::string upper_hex4() { return platform::to_upper(platform::uuid_prefix(4)); }

// The checks both the create and the update make before anything is queued;
// on success the name is trimmed and the type normalised in place.
template <class Payload>
[[nodiscard]] std::expected<void, std::string> check_card(Payload& p) {
  p.name = platform::trim(p.name);
  if (p.name.empty()) return std::unexpected(std::string("Cari ünvanı / adı boş olamaz"));
  if (p.credit_limit < 0) return std::unexpected(std::string("Kredi limiti negatif olamaz"));
  p.account_type = normalize_account_type(p.account_type);
  return {};
}

// A card whose kind changes takes its balance from one party account of
// the journal to the other (120 and 320): the entry moves it there too.
[[nodiscard]] db::DbResult<void> move_balance_with_kind(db::Connection& conn, const std::string& account_id,
                                          const std::string& new_type, std::int64_t now) {
  struct Card {
    std::string type;
    std::int64_t balance = 0;
    std::string name;
  };
  const auto card = TRY(queries::or_absent(queries::query_row(
      conn, "SELECT COALESCE(account_type, 'CUSTOMER'), current_balance, name FROM accounts WHERE id = ?1",
      [](const queries::Row& r) -> db::DbResult<Card> { return Card{TRY(r.text(0)), TRY(r.integer(1)), TRY(r.text(2))}; },
      account_id)));
  if (!card) return {};
  return ledger::post_party_move(conn, {account_id, card->name, card->type, new_type, card->balance, now});
}

}  // namespace

std::string normalize_account_type(const std::string& account_type) {
  return platform::normalize_kind(account_type) == "SUPPLIER" ? "SUPPLIER" : "CUSTOMER";
}

std::expected<std::string, std::string> erp_create_account(const db::DbState& db, const CreateAccountPayload& payload) {
  CreateAccountPayload p = payload;
  TRY_VOID(check_card(p));
  auto id = db.write([p = std::move(p)](db::Connection& c) { return create_account_job(c, p); });
  if (!id) return std::unexpected(id.error().display());
  return std::move(*id);
}

std::expected<void, std::string> erp_update_account(const db::DbState& db, const UpdateAccountPayload& payload) {
  UpdateAccountPayload p = payload;
  TRY_VOID(check_card(p));
  auto done = db.write([p = std::move(p)](db::Connection& c) { return update_account_job(c, p); });
  if (!done) return std::unexpected(done.error().display());
  return {};
}

db::DbResult<void> erp_reactivate_account(const db::DbState& db, const std::string& account_id) {
  return db.write([account_id](db::Connection& c) { return reactivate_account_job(c, account_id); });
}

db::DbResult<std::string> create_account_job(db::Connection& conn, const CreateAccountPayload& p) {
  auto tx = TRY(db::Transaction::begin(conn));
  const std::int64_t now = platform::unix_now();
  std::string id = p.id ? platform::trim(*p.id) : std::string();
  if (id.empty()) id = fmt::format("acc-{}-{}", now, platform::uuid_prefix(8));

  // The two look-ups always answer one row; a failure is a real database
  // error and ends the job rather than overwrite or clash on a guess.
  const bool exists = TRY(queries::account_exists(conn, id));
  std::string code = platform::trim(p.code);
  if (code.empty()) code = fmt::format("CAR-{}-{}", now % 10000, upper_hex4());
  const bool taken =
      TRY(queries::query_row(conn, "SELECT EXISTS(SELECT 1 FROM accounts WHERE code = ?1 AND id != ?2)",
                             queries::boolean_column, code, id));
  if (taken) code += "-" + upper_hex4();

  if (exists) {
    // Reviving a card: its balance, creation time and postings stay; a
    // balance moving with a new kind moves in the journal too.
    TRY_VOID(move_balance_with_kind(conn, id, p.account_type, now));
    TRY_VOID(db::execute(conn,
                         "UPDATE accounts SET account_type = ?2, code = ?3, name = ?4, tax_office = ?5, "
                         "tax_number = ?6, phone = ?7, email = ?8, address = ?9, credit_limit = ?10, is_active = 1, "
                         "updated_at = ?11 WHERE id = ?1",
                         id, p.account_type, code, p.name, p.tax_office, p.tax_number, p.phone, p.email, p.address,
                         p.credit_limit, now));
  } else {
    const std::int64_t opening = p.initial_balance.value_or(0);
    TRY_VOID(db::execute(conn,
                         "INSERT INTO accounts (id, account_type, code, name, tax_office, tax_number, phone, email, "
                         "address, credit_limit, current_balance, is_active, created_at, updated_at) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 0, 1, ?11, ?11)",
                         id, p.account_type, code, p.name, p.tax_office, p.tax_number, p.phone, p.email, p.address,
                         p.credit_limit, now));
    // The opening balance is the card's first line, with its opening entry.
    TRY_VOID(ledger::post_current_account_opening(conn, {id, p.account_type, p.name, opening, now}));
  }
  TRY_VOID(db::commit_transaction(tx));
  return id;
}

namespace {

// An update that met no row named a card that no row holds: said in words,
// and nothing changed.
db::DbResult<void> one_card_changed(std::int64_t changed, std::string_view account_id) {
  if (changed == 0) return std::unexpected(db::DbError::not_found(queries::unknown_account_text(account_id)));
  return {};
}

}  // namespace

// A card whose `updated_at` is later than the one the form read is not
// written over; each save moves it on by at least a second, so that a save
// within the second of another is still seen.
db::DbResult<void> update_account_job(db::Connection& conn, const UpdateAccountPayload& p) {
  const std::int64_t now = platform::unix_now();
  const std::string code = platform::trim(p.code);
  // A change of the card's kind moves its balance between receivables and
  // payables; the card is written only over what the form read (refused, the
  // transaction takes the move back too).
  auto tx = TRY(db::Transaction::begin(conn));
  TRY_VOID(move_balance_with_kind(conn, p.id, p.account_type, now));
  const std::int64_t changed = TRY(db::tell_unique(
      db::execute_changes(
          conn,
          "UPDATE accounts SET account_type = ?2, code = ?3, name = ?4, tax_office = ?5, tax_number = ?6, "
          "phone = ?7, email = ?8, address = ?9, credit_limit = ?10, "
          "updated_at = MAX(?11, COALESCE(updated_at, 0) + 1) "
          "WHERE id = ?1 AND (?12 IS NULL OR updated_at IS NULL OR updated_at <= ?12)",
          p.id, p.account_type, code, platform::trim(p.name), p.tax_office, p.tax_number, p.phone, p.email,
          p.address, p.credit_limit, now, p.expected_updated_at),
      "accounts.code", "Bu cari kodu başka bir cari hesapta kayıtlı", code));
  if (changed == 0 && p.expected_updated_at && TRY(queries::account_exists(conn, p.id))) {
    return std::unexpected(db::DbError::validation("Bu cari hesap başka bir pencerede değiştirildi; yeniden açın"));
  }
  TRY_VOID(one_card_changed(changed, p.id));
  return db::commit_transaction(tx);
}

db::DbResult<void> reactivate_account_job(db::Connection& conn, const std::string& account_id) {
  return one_card_changed(TRY(db::execute_changes(conn, "UPDATE accounts SET is_active = 1, updated_at = ?2 WHERE id = ?1",
                                                  account_id, platform::unix_now())),
                          account_id);
}

}  // namespace pelvaro::accounting
