/*
 * Stores e-Archive invoice rows, with the invoice UUID deciding whether a write meets an existing
 * row. Recording a sale inserts an approved row and leaves an existing one alone, while the
 * outcome of an issue inserts a row or updates the one under that UUID. The three functions only
 * bind values to their statement, so the order of the arguments must follow the numbered
 * parameters.
 */
#include "ledger/sale_earchive_row.hpp"

#include <fmt/format.h>

#include "db/execute.hpp"

namespace pelvaro::ledger {
namespace {

// The conflict clause covers the UUID alone; a clash on another unique column is still an error.
// ?9 fills both timestamps, so a new row starts with them equal.
constexpr std::string_view kInsertSaleRow =
    "INSERT INTO earchive_invoices (id, sale_id, invoice_uuid, invoice_no, customer_title, customer_tax_id, "
    "total_payable, total_vat, status, ubl_xml, signed_hash, qr_code_url, created_at, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, 'Nihai Tüketici', '11111111111', ?5, ?6, 'APPROVED', ?7, NULL, ?8, ?9, ?9) "
    "ON CONFLICT (invoice_uuid) DO NOTHING";
// `excluded` is the row that was to be inserted, so an existing row takes the new hash, links and
// time. created_at is not in the update list and keeps the time of the first write.
constexpr std::string_view kUpsertApproved =
    "INSERT INTO earchive_invoices (id, sale_id, invoice_uuid, invoice_no, customer_title, customer_tax_id, "
    "total_payable, total_vat, status, ubl_xml, signed_hash, qr_code_url, pdf_url, error_message, created_at, "
    "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'APPROVED', ?9, ?10, ?11, ?12, NULL, ?13, ?13) "
    "ON CONFLICT(invoice_uuid) DO UPDATE SET status = 'APPROVED', signed_hash = excluded.signed_hash, "
    "qr_code_url = excluded.qr_code_url, pdf_url = excluded.pdf_url, updated_at = excluded.updated_at";
// The links are NULL on a new row, as no answer supplied them. On an existing row the update
// touches the status, the error text and updated_at.
constexpr std::string_view kUpsertQueued =
    "INSERT INTO earchive_invoices (id, sale_id, invoice_uuid, invoice_no, customer_title, customer_tax_id, "
    "total_payable, total_vat, status, ubl_xml, signed_hash, qr_code_url, pdf_url, error_message, created_at, "
    "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'QUEUED', ?9, ?10, NULL, NULL, ?11, ?12, ?12) "
    "ON CONFLICT(invoice_uuid) DO UPDATE SET status = 'QUEUED', error_message = excluded.error_message, "
    "updated_at = excluded.updated_at";

}  // namespace

// Derived from the UUID alone, so the same invoice gets the same row id each time.
std::string earchive_row_id(std::string_view invoice_uuid) { return fmt::format("einv-{}", invoice_uuid); }

db::DbResult<void> write_sale_earchive_row(db::Connection& conn, const SaleEArchiveRow& row) {
  return db::execute(conn, kInsertSaleRow, earchive_row_id(row.invoice_uuid), row.sale_id, row.invoice_uuid,
                     row.invoice_no, row.total_payable, row.total_vat,
                     std::string() /* the document is written when the invoice is issued */, row.qr_code_url,
                     row.created_at);
}

// The row id comes from the caller here, unlike in write_sale_earchive_row, which derives it.
db::DbResult<void> store_approved_earchive_row(db::Connection& conn, const IssuedEArchiveRow& row,
                                               const std::optional<std::string>& signed_hash,
                                               const std::string& qr_code_url,
                                               const std::string& pdf_url) {
  return db::execute(conn, kUpsertApproved, row.row_id, row.sale_id, row.invoice_uuid, row.invoice_no,
                     row.customer_title, row.customer_tax_id, row.total_payable, row.total_vat, row.ubl_xml,
                     signed_hash, qr_code_url, pdf_url, row.now);
}

// `digest` goes into the signed_hash column, the place the approved statement uses for the
// integrator's hash.
db::DbResult<void> store_queued_earchive_row(db::Connection& conn, const IssuedEArchiveRow& row,
                                             const std::string& digest, const std::string& error_text) {
  return db::execute(conn, kUpsertQueued, row.row_id, row.sale_id, row.invoice_uuid, row.invoice_no,
                     row.customer_title, row.customer_tax_id, row.total_payable, row.total_vat, row.ubl_xml, digest,
                     error_text, row.now);
}

}  // namespace pelvaro::ledger
