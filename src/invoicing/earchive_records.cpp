/*
 * Reads and updates stored e-Archive invoices in the earchive_invoices table. The lookups share
 * one column list and one row mapper, and a single-row lookup that matches nothing gives an empty
 * optional rather than an error. Some functions work on a connection the caller already holds, so
 * they can take part in a running issue; the list and get entry points borrow one through the pool
 * and delegate to them.
 */
#include "invoicing/earchive_records.hpp"

#include <algorithm>
#include <limits>

#include "db/execute.hpp"
#include "db/try.hpp"
#include "invoicing/document_digest.hpp"
#include "queries/columns.hpp"
#include "queries/runner.hpp"
#include "sales/retail_invoice.hpp"

namespace pelvaro::invoicing {
namespace {

// The column order is a contract with map_record, which reads by position; change both together.
#define PELVARO_EARCHIVE_COLUMNS                                                                          \
  "SELECT id, sale_id, invoice_uuid, invoice_no, customer_title, customer_tax_id, total_payable, total_vat, " \
  "status, ubl_xml, signed_hash, qr_code_url, pdf_url, error_message, created_at, updated_at FROM earchive_invoices "
constexpr std::string_view kRecent = PELVARO_EARCHIVE_COLUMNS "ORDER BY created_at DESC LIMIT ?1";
constexpr std::string_view kByUuid = PELVARO_EARCHIVE_COLUMNS "WHERE invoice_uuid = ?1 LIMIT 1";
// The comparison yields 1 or 0, so an approved invoice wins over an older queued one; otherwise
// the oldest is taken, with the id settling ties. Rows in other statuses do not count as the
// sale's invoice.
constexpr std::string_view kInvoiceOfSale =
    PELVARO_EARCHIVE_COLUMNS "WHERE sale_id = ?1 AND status IN ('APPROVED', 'QUEUED', 'SUBMITTED') "
    "ORDER BY status = 'APPROVED' DESC, created_at ASC, id ASC LIMIT 1";
#undef PELVARO_EARCHIVE_COLUMNS
// COALESCE keeps a hash the row already has; the new document's digest fills only a null one.
// Status, number and totals are left untouched.
constexpr std::string_view kStoreDocument =
    "UPDATE earchive_invoices SET ubl_xml = ?1, signed_hash = COALESCE(signed_hash, ?2), updated_at = ?3, "
    "customer_title = ?4, customer_tax_id = ?5, qr_code_url = ?6 WHERE invoice_uuid = ?7";

constexpr std::int64_t kDefaultListLimit = 20;

[[nodiscard]] db::DbResult<EArchiveInvoiceRecord> map_record(const queries::Row& r) {
  using E = EArchiveInvoiceRecord;
  return queries::read_columns(r, &E::id, &E::sale_id, &E::invoice_uuid, &E::invoice_no, &E::customer_title,
                                  &E::customer_tax_id, &E::total_payable, &E::total_vat, &E::status, &E::ubl_xml,
                                  &E::signed_hash, &E::qr_code_url, &E::pdf_url, &E::error_message, &E::created_at,
                                  &E::updated_at);
}

}  // namespace

[[nodiscard]] db::DbResult<std::vector<EArchiveInvoiceRecord>> list_recent_earchive_invoices(db::Connection& conn,
                                                                             std::int64_t limit) {
  return queries::query_list(conn, kRecent, map_record, limit);
}

[[nodiscard]] db::DbResult<std::optional<EArchiveInvoiceRecord>> find_earchive_invoice_by_uuid(db::Connection& conn,
                                                                               const std::string& uuid) {
  return queries::or_absent(queries::query_row(conn, kByUuid, map_record, uuid));
}

[[nodiscard]] db::DbResult<std::optional<EArchiveInvoiceRecord>> find_earchive_invoice_of_sale(
    db::Connection& conn, const std::string& sale_id) {
  return queries::or_absent(queries::query_row(conn, kInvoiceOfSale, map_record, sale_id));
}

// Tests only the first five bytes, so text with anything before the XML declaration, even a space,
// counts as no document.
bool holds_document(std::string_view ubl_xml) { return ubl_xml.starts_with("<?xml"); }

// The row is found by the document's UUID, so a freshly built document must first take over the
// stored invoice's UUID, as prepare_issue does.
[[nodiscard]] db::DbResult<void> store_earchive_document(db::Connection& conn, const EArchiveDocument& doc,
                                                         const std::string& xml, std::int64_t now) {
  sales::VerificationSettings link;
  link.seller_tax_number = doc.seller.tax_number;
  return db::execute(conn, kStoreDocument, xml, sha256_lower_hex(xml), now, doc.buyer.name, doc.buyer.tax_id,
                     sales::verification_url(link, doc.invoice_no, doc.invoice_uuid), doc.invoice_uuid);
}

[[nodiscard]] db::DbResult<std::vector<EArchiveInvoiceRecord>> list_earchive_invoices(const db::DbState& db,
                                                                      std::optional<std::uint64_t> limit) {
  // No upper bound: a limit beyond what SQLite's integer holds means all rows.
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // Clamped before the cast, since a larger value would turn negative. No limit given means 20
  // rows, while an explicit 0 returns none.
  const std::int64_t n = limit ? static_cast<std::int64_t>(std::min(*limit, kMax)) : kDefaultListLimit;
  return queries::pooled(db, [n](db::Connection& c) { return list_recent_earchive_invoices(c, n); });
}

[[nodiscard]] db::DbResult<std::optional<EArchiveInvoiceRecord>> get_earchive_invoice(const db::DbState& db,
                                                                      const std::string& uuid) {
  return queries::pooled(db, [&uuid](db::Connection& c) { return find_earchive_invoice_by_uuid(c, uuid); });
}

}  // namespace pelvaro::invoicing
