#pragma once
// The e-Archive invoices of sales (rows of earchive_invoices) read back:
// the newest ones, and one by its invoice UUID; and a record written at a
// sale given its document.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "invoicing/earchive_document.hpp"
#include "json/types/invoice_types.hpp"

namespace pelvaro::invoicing {

// Newest first (created_at descending), at most `limit` rows.
[[nodiscard]] db::DbResult<std::vector<EArchiveInvoiceRecord>> list_recent_earchive_invoices(db::Connection& conn,
                                                                                           std::int64_t limit);
// The row with exactly this UUID (case-sensitive); none when there is none.
[[nodiscard]] db::DbResult<std::optional<EArchiveInvoiceRecord>> find_earchive_invoice_by_uuid(
    db::Connection& conn, const std::string& uuid);

// The sale's one e-Archive invoice: its approved one (the first written),
// else the one still waiting to be approved (QUEUED or SUBMITTED, the first
// written); none when it has neither. A FAILED row is no invoice of the sale.
[[nodiscard]] db::DbResult<std::optional<EArchiveInvoiceRecord>> find_earchive_invoice_of_sale(
    db::Connection& conn, const std::string& sale_id);

// Whether a record's text is its invoice's document: a record written at a
// sale holds no text until its document is issued.
bool holds_document(std::string_view ubl_xml);

// Gives the record of the document's UUID the document: its XML, the XML's
// digest (a signature already stored stays), the document's buyer, and the
// verification link naming the document's seller.
[[nodiscard]] db::DbResult<void> store_earchive_document(db::Connection& conn, const EArchiveDocument& doc,
                                                         const std::string& xml, std::int64_t now);

// list_earchive_invoices (20 when no limit is given) / get_earchive_invoice,
// on a pool connection. The record carries the UBL-TR text of the invoice.
[[nodiscard]] db::DbResult<std::vector<EArchiveInvoiceRecord>> list_earchive_invoices(
    const db::DbState& db, std::optional<std::uint64_t> limit);
[[nodiscard]] db::DbResult<std::optional<EArchiveInvoiceRecord>> get_earchive_invoice(const db::DbState& db,
                                                                                    const std::string& uuid);

}  // namespace pelvaro::invoicing
