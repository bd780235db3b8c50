#pragma once
// Corrections of posted money events. Nothing posted is updated or deleted:
// a correction writes new rows that undo the old ones, dated on the day it
// is made. Runs inside the caller's transaction.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"

namespace pelvaro::ledger {

// The entry id of the entry that reverses entry_id: "jrn-rev-{entry_id}".
[[nodiscard]] std::string reversing_entry_id(std::string_view entry_id);

// Every standing entry that refers to reference_id (not itself a reversal,
// not reversed yet) gets its reversing entry: the same document type and
// reference, each line's sides swapped, its text "İptal: {number} - {text}",
// numbered in the year's series of `now`. Answers the new entries' numbers.
[[nodiscard]] db::DbResult<std::vector<std::string>> reverse_journal_entries(db::Connection& conn,
                                                                             std::string_view reference_id,
                                                                             std::int64_t now);

// Every standing entry that refers to reference_id is reversed as above and
// posted again beside its reversal, on `now`, with its texts (the entry's and its
// lines') passed through `retext`: a document that changes its number is
// corrected, not rewritten.
[[nodiscard]] db::DbResult<void> repost_journal_entries(db::Connection& conn, std::string_view reference_id,
                                                        const std::function<std::string(std::string_view)>& retext,
                                                        std::int64_t now);

// What the movements referring to reference_id left on each money account
// is moved back with one new movement per account (EXPENSE or INCOME),
// referring to reference_id, described as `description`. An account no row
// holds any more is passed over; accounts whose movements already net to
// zero get nothing.
[[nodiscard]] db::DbResult<void> reverse_money_movements(db::Connection& conn, std::string_view reference_id,
                                                         std::string_view description, std::int64_t now);

}  // namespace pelvaro::ledger
