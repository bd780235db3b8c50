#pragma once
// The journal's own writers, private to the ledger: every entry outside it
// is posted by its event (ledger/posting_rules.hpp and the event postings).
#include <cstdint>
#include <string>

#include "db/connection.hpp"
#include "ledger/journal.hpp"

namespace pelvaro::ledger {

// Draws the next number of the year of entry_date and keeps the year's
// counter; call it only in the transaction that writes the entry.
[[nodiscard]] db::DbResult<std::string> draw_journal_number(db::Connection& conn, std::int64_t entry_date);

// Writes the entry under a fresh number with its lines
// ("jrnl-{now}-{position}-{6 hex digits}", in order within the entry); the
// totals are the lines' sums, is_balanced 1 when they agree. Answers the
// entry's number. Any failure is returned: the caller rolls back.
[[nodiscard]] db::DbResult<std::string> write_journal_entry(db::Connection& conn, const JournalEntry& entry,
                                                            std::int64_t now);

}  // namespace pelvaro::ledger
