#include "accounting/expenses.hpp"

#include <fmt/format.h>

#include "accounting/cash_bank_accounts.hpp"
#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "ledger/expense_posting.hpp"
#include "platform/random_id.hpp"
#include "queries/accounting_lookups.hpp"
#include "queries/runner.hpp"

namespace pelvaro::accounting {

namespace {

constexpr std::string_view kCatchAllCategoryId = "exp-diger";

// The given category when it exists. An id that no category holds is
// refused: booking the expense under another category would misstate both.
// Only a file whose category table is empty books it under the catch-all
// row, brought back here. A failing read ends the job.
[[nodiscard]] db::DbResult<std::string> resolve_category(db::Connection& conn, const std::string& category_id) {
  if (TRY(queries::expense_category_exists(conn, category_id))) return category_id;
  const bool any = TRY(queries::query_row(conn, "SELECT EXISTS(SELECT 1 FROM expense_categories)",
                                          queries::boolean_column));
  if (any)
    return std::unexpected(db::DbError::not_found(fmt::format("Gider kategorisi bulunamadı: {}", category_id)));
  {
    // Best effort: if the row cannot be written the expense's reference
    // fails on its own.
    auto sp = TRY(db::Savepoint::begin(conn, "expense_catch_all"));
    if (db::execute(conn,
                    "INSERT OR IGNORE INTO expense_categories (id, name, code) "
                    "VALUES ('exp-diger', 'Diğer Genel Masraflar', 'G-06')")) {
      TRY_VOID(sp.release());
    }
  }
  return std::string(kCatchAllCategoryId);
}

// The given account; a blank one means the flagged default, else the main
// cash box (not created here: a missing one fails the expense's reference).
// An id no account has is refused: booking the money out of another
// account would leave both balances wrong.
[[nodiscard]] db::DbResult<std::string> resolve_account(db::Connection& conn, const std::string& account_id) {
  auto chosen = TRY(choose_cash_bank_account(conn, account_id));
  return chosen ? std::move(*chosen) : std::string(kMainCashAccountId);
}

}  // namespace

db::DbResult<std::string> erp_record_expense(const db::DbState& db, std::string category_id,
                                             std::string cash_bank_account_id, std::int64_t amount,
                                             std::optional<std::string> receipt_no,
                                             std::optional<std::string> description) {
  ExpenseInput input{std::move(category_id), std::move(cash_bank_account_id), amount, std::move(receipt_no),
                     std::move(description)};
  return db.write([input = std::move(input)](db::Connection& c) { return record_expense_body(c, input); });
}

db::DbResult<void> erp_delete_expense(const db::DbState& db, std::string expense_id) {
  return db.write([id = std::move(expense_id)](db::Connection& c) { return delete_expense_body(c, id); });
}

db::DbResult<std::string> record_expense_body(db::Connection& conn, const ExpenseInput& in) {
  if (in.amount < 1) return std::unexpected(db::DbError::validation("Masraf tutarı pozitif olmalıdır"));
  const std::string id = fmt::format("EXP-{}-{}", platform::unix_now(), platform::uuid_prefix(8));
  auto tx = TRY(db::Transaction::begin(conn));
  const std::string category = TRY(resolve_category(conn, in.category_id));
  const std::string account = TRY(resolve_account(conn, in.cash_bank_account_id));
  const std::int64_t now = platform::unix_now();
  TRY_VOID(db::execute(conn,
                       "INSERT INTO expenses (id, category_id, cash_bank_account_id, amount, expense_date, receipt_no, "
                       "description, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?5)",
                       id, category, account, in.amount, now, in.receipt_no, in.description));
  const std::string text =
      in.description ? *in.description : fmt::format("Masraf Kaydı: {}", in.receipt_no.value_or(std::string()));
  // The movement belongs to the expense: if it cannot be written, nothing is.
  if (!TRY(ledger::post_expense(conn, {id, account, in.amount, text, in.receipt_no.value_or(id), now})))
    return std::unexpected(unknown_cash_bank_account(account));
  TRY_VOID(db::commit_transaction(tx));
  return id;
}

db::DbResult<void> delete_expense_body(db::Connection& conn, const std::string& expense_id) {
  struct Stored {
    std::int64_t amount = 0;
    std::string account;
  };
  auto tx = TRY(db::Transaction::begin(conn));
  auto stored = TRY(queries::or_absent(queries::query_row(
      conn, "SELECT amount, cash_bank_account_id FROM expenses WHERE id = ?1",
      [](const queries::Row& r) -> db::DbResult<Stored> {
        Stored s;
        s.amount = TRY(r.integer(0));
        s.account = TRY(r.text(1));
        return s;
      },
      expense_id)));
  if (!stored) return std::unexpected(db::DbError::not_found(fmt::format("Gider bulunamadı: {}", expense_id)));
  // The expense leaves the list; its posting stays and is reversed: the
  // account gets its money back with a movement of its own and the journal
  // gets the reversing entry.
  const std::int64_t now = platform::unix_now();
  TRY_VOID(ledger::reverse_expense(conn, expense_id, now));
  TRY_VOID(db::execute(conn, "DELETE FROM expenses WHERE id = ?1", expense_id));
  return db::commit_transaction(tx);
}

}  // namespace pelvaro::accounting
