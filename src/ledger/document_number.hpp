#pragma once
// A document that gets its final number (a draft invoice issued to GİB)
// keeps its postings' amounts, accounts and dates. Its current-account lines
// take the new number in their texts (" No'lu" after the old number and
// ": " before it become the new number's); its journal entries, which are
// never rewritten, are reversed and posted again under the new number.
// Runs inside the caller's transaction.
#include <string_view>

#include "db/connection.hpp"

namespace pelvaro::ledger {

[[nodiscard]] db::DbResult<void> carry_document_number(db::Connection& conn, std::string_view reference_id,
                                                       std::string_view old_no, std::string_view new_no);

}  // namespace pelvaro::ledger
