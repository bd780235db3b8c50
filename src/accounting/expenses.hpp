#pragma once
// Operating expenses paid out of a cash, bank or terminal account: recording
// one lowers the account with an EXPENSE movement and posts 770 against the
// account; deleting it takes the expense off the list and reverses both (an
// INCOME movement gives the amount back, a reversing entry undoes the
// journal's). Each runs in one transaction.
#include <cstdint>
#include <optional>
#include <string>

#include "db/db_state.hpp"

namespace pelvaro::accounting {

struct ExpenseInput {
  std::string category_id;           // used as sent; an unknown one is refused
  std::string cash_bank_account_id;  // blank: the default account; an unknown one is refused
  std::int64_t amount = 0;           // kuruş, at least 1
  std::optional<std::string> receipt_no;
  std::optional<std::string> description;
};

// erp_record_expense: the new id "EXP-{seconds}-{8 hex}". A category id that
// no category holds is NotFound, "Gider kategorisi bulunamadı: <id>".
[[nodiscard]] db::DbResult<std::string> erp_record_expense(const db::DbState& db, std::string category_id,
                                             std::string cash_bank_account_id, std::int64_t amount,
                                             std::optional<std::string> receipt_no,
                                             std::optional<std::string> description);
// erp_delete_expense: an id without an expense is NotFound,
// "Gider bulunamadı: <id>", and changes nothing.
[[nodiscard]] db::DbResult<void> erp_delete_expense(const db::DbState& db, std::string expense_id);

// The writer bodies.
[[nodiscard]] db::DbResult<std::string> record_expense_body(db::Connection& conn, const ExpenseInput& input);
[[nodiscard]] db::DbResult<void> delete_expense_body(db::Connection& conn, const std::string& expense_id);

}  // namespace pelvaro::accounting
