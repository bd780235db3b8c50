/*
 * Hands the journal screen's two reads straight to the pooled queries; neither goes through
 * db.write, and a query's error returns to the caller unchanged.
 */
#include "accounting/journal_listings.hpp"

#include "queries/journal_queries.hpp"

namespace pelvaro::accounting {

db::DbResult<std::vector<JournalEntryRow>> erp_list_journal_entries(const db::DbState& db,
                                                                    std::optional<std::uint64_t> limit) {
  // An absent limit is passed on as it is.
  return queries::pooled_journal_entries(db, limit);
}

db::DbResult<std::optional<JournalEntryRow>> erp_get_invoice_journal_entry(const db::DbState& db,
                                                                           std::string invoice_id) {
  return queries::pooled_invoice_journal_entry(db, std::move(invoice_id));
}

}  // namespace pelvaro::accounting
