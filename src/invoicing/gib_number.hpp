#pragma once
// Pieces of giving a back-office invoice its GİB e-Archive identity: the
// e-Archive number and UUID, the once-only FATURA entry of the issue and the
// entry read back for the answer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"
#include "json/types/invoice_types.hpp"

namespace pelvaro::invoicing {

// Whether a stored number already has the e-Archive form (at least 16 bytes,
// starting with "GIB" or "PLV", exact bytes) and is kept by the issue.
bool has_earchive_number_form(std::string_view stored_no);

// Draws the next number of the year from its sequence: "PLV{year}{n:09}",
// n one above both the year's stored counter (_system_meta
// "gib_invoice_seq_{year}") and every "PLV{year}" number an invoice already
// carries; the counter is advanced. Drawn inside the issue's transaction on
// the writer, so two issues never draw the same number.
[[nodiscard]] db::DbResult<std::string> draw_gib_number(db::Connection& conn, std::string_view year);

// The invoice that holds the year's highest drawn number: the last one
// issued in that series.
struct SeriesLast {
  std::string invoice_no;
  std::int64_t issue_date = 0;
};
[[nodiscard]] db::DbResult<std::optional<SeriesLast>> last_issued_of_series(db::Connection& conn,
                                                                             std::string_view year);

// The stored UUID, exactly as stored, when it is not blank; else a new one.
std::string choose_gib_uuid(const std::optional<std::string>& stored);

// What the issue's entry needs of the invoice.
struct GibPostingInput {
  std::string invoice_id;
  std::string earchive_no;
  std::string account_name;
  std::int64_t issue_date = 0;
  std::int64_t taxable_total = 0;
  std::int64_t tax_total = 0;
  std::int64_t net_total = 0;
};

// "SELECT EXISTS(... WHERE reference_id = ?1)".
[[nodiscard]] db::DbResult<bool> journal_entry_exists_for_reference(db::Connection& conn,
                                                                    const std::string& reference_id);

// Posts the sale-side FATURA entry "jrn-{invoice id}" of an issue
// (120.01 / 600.01 / 391.01 with the e-Archive number in its texts).
[[nodiscard]] db::DbResult<void> post_gib_invoice_entry(db::Connection& conn, const GibPostingInput& in);

// The first entry referring to reference_id with its lines (largest debit
// first, then account code; unreadable line rows left out); none when no
// entry refers to it.
[[nodiscard]] db::DbResult<std::optional<JournalEntryRow>> find_journal_entry_by_reference(
    db::Connection& conn, const std::string& reference_id);

}  // namespace pelvaro::invoicing
