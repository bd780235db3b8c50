#pragma once
// Reading the general journal: entries with their lines. Entries are read
// strictly (an unreadable entry fails the read); a line row that cannot be
// read is left out of its entry.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "json/types/invoice_types.hpp"

namespace pelvaro::queries {

// The lines of one entry: debit lines first, largest first, then by account
// code.
[[nodiscard]] db::DbResult<std::vector<JournalLineRow>> journal_entry_lines(db::Connection& conn, const std::string& entry_id);

// The first entry that refers to reference_id, with its lines; none when no
// entry refers to it. Runs on the caller's connection.
[[nodiscard]] db::DbResult<std::optional<JournalEntryRow>> journal_entry_by_reference(db::Connection& conn,
                                                                        const std::string& reference_id);

// The newest entries (date, then creation, both descending), at most
// `limit`, each with its lines. Entries and lines come from one snapshot.
[[nodiscard]] db::DbResult<std::vector<JournalEntryRow>> list_journal_entries(db::Connection& conn, std::int64_t limit);

// erp_list_journal_entries: 100 entries unless told otherwise.
[[nodiscard]] db::DbResult<std::vector<JournalEntryRow>> pooled_journal_entries(const db::DbState& db,
                                                                  std::optional<std::uint64_t> limit);
// erp_get_invoice_journal_entry: the id is used as sent.
[[nodiscard]] db::DbResult<std::optional<JournalEntryRow>> pooled_invoice_journal_entry(const db::DbState& db,
                                                                          std::string invoice_id);

}  // namespace pelvaro::queries
