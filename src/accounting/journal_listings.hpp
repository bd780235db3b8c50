#pragma once
// The journal (yevmiye) screen's reads: the newest entries with their lines,
// and the one entry posted for an invoice.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/db_state.hpp"
#include "json/types/invoice_types.hpp"

namespace pelvaro::accounting {

// erp_list_journal_entries: 100 entries when no limit is given; no cap.
[[nodiscard]] db::DbResult<std::vector<JournalEntryRow>> erp_list_journal_entries(const db::DbState& db,
                                                                    std::optional<std::uint64_t> limit);
// erp_get_invoice_journal_entry: none (null) when no entry refers to the id.
[[nodiscard]] db::DbResult<std::optional<JournalEntryRow>> erp_get_invoice_journal_entry(const db::DbState& db,
                                                                           std::string invoice_id);

}  // namespace pelvaro::accounting
