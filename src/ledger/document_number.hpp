#pragma once
// A document that gets its final number (a draft invoice issued to GİB)
// keeps its postings: their amounts, accounts and dates stay as posted. Only
// the texts that name the document change with it: " No'lu" after the old
// number and ": " before it become the new number's, on the document's
// current-account lines, its journal entries and their lines. Runs inside
// the caller's transaction.
#include <string_view>

#include "db/connection.hpp"

namespace pelvaro::ledger {

[[nodiscard]] db::DbResult<void> carry_document_number(db::Connection& conn, std::string_view reference_id,
                                                       std::string_view old_no, std::string_view new_no);

}  // namespace pelvaro::ledger
