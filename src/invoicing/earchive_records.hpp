#pragma once
// The e-Archive invoices of sales (rows of earchive_invoices) read back:
// the newest ones, and one by its invoice UUID.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "json/types/invoice_types.hpp"

namespace pelvaro::invoicing {

// Newest first (created_at descending), at most `limit` rows.
[[nodiscard]] db::DbResult<std::vector<EArchiveInvoiceRecord>> list_recent_earchive_invoices(db::Connection& conn,
                                                                                           std::int64_t limit);
// The row with exactly this UUID (case-sensitive); none when there is none.
[[nodiscard]] db::DbResult<std::optional<EArchiveInvoiceRecord>> find_earchive_invoice_by_uuid(
    db::Connection& conn, const std::string& uuid);

// list_earchive_invoices (20 when no limit is given) / get_earchive_invoice,
// on a pool connection. The record carries the UBL-TR text of the invoice.
[[nodiscard]] db::DbResult<std::vector<EArchiveInvoiceRecord>> list_earchive_invoices(
    const db::DbState& db, std::optional<std::uint64_t> limit);
[[nodiscard]] db::DbResult<std::optional<EArchiveInvoiceRecord>> get_earchive_invoice(const db::DbState& db,
                                                                                    const std::string& uuid);

}  // namespace pelvaro::invoicing
