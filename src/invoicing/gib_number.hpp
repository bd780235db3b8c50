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

// The stored number when it already has the e-Archive form (at least 16
// bytes, starting with "GIB" or "PLV", exact bytes); otherwise
// "PLV{year}{now % 100000000 as nine digits}".
std::string choose_earchive_number(std::string_view stored_no, std::string_view year, std::int64_t now);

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
