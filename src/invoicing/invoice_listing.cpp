#include "invoicing/invoice_listing.hpp"

#include "db/try.hpp"
#include "queries/runner.hpp"

namespace pelvaro::invoicing {
namespace {

constexpr std::string_view kListInvoices =
    "SELECT i.id, i.invoice_type, i.invoice_no, i.account_id, a.name AS account_name, i.warehouse_id, "
    "w.name AS warehouse_name, i.issue_date, i.gross_total, i.discount_total, i.taxable_total, i.tax_total, "
    "i.net_total, i.status, i.gib_status, i.gib_uuid "
    "FROM invoices i JOIN accounts a ON i.account_id = a.id JOIN warehouses w ON i.warehouse_id = w.id "
    "ORDER BY i.issue_date DESC, i.created_at DESC";

constexpr std::string_view kInvoiceDetails =
    "SELECT ii.id, ii.invoice_id, ii.product_id, COALESCE(ii.code_snapshot, p.code, 'URN-GEN') AS product_code, "
    "COALESCE(ii.name_snapshot, p.name, 'Muhtelif Ürün') AS product_name, COALESCE(u.code, 'ADET') AS unit_code, "
    "ii.quantity, ii.unit_price, ii.discount_rate, ii.tax_rate, ii.taxable_amount, ii.tax_amount, ii.total_amount "
    "FROM invoice_items ii LEFT JOIN products p ON ii.product_id = p.id LEFT JOIN units u ON p.unit_id = u.id "
    "WHERE ii.invoice_id = ?1 ORDER BY ii.id ASC";

[[nodiscard]] db::DbResult<InvoiceListRow> map_invoice(const queries::Row& r) {
  InvoiceListRow row;
  row.id = TRY(r.text(0));
  row.invoice_type = TRY(r.text(1));
  row.invoice_no = TRY(r.text(2));
  row.account_id = TRY(r.text(3));
  row.account_name = TRY(r.text(4));
  row.warehouse_id = TRY(r.text(5));
  row.warehouse_name = TRY(r.text(6));
  row.issue_date = TRY(r.integer(7));
  row.gross_total = TRY(r.integer(8));
  row.discount_total = TRY(r.integer(9));
  row.taxable_total = TRY(r.integer(10));
  row.tax_total = TRY(r.integer(11));
  row.net_total = TRY(r.integer(12));
  row.status = TRY(r.text(13));
  row.gib_status = TRY(r.opt_text(14));
  row.gib_uuid = TRY(r.opt_text(15));
  return row;
}

[[nodiscard]] db::DbResult<InvoiceItemRow> map_item(const queries::Row& r) {
  InvoiceItemRow row;
  row.id = TRY(r.text(0));
  row.invoice_id = TRY(r.text(1));
  row.product_id = TRY(r.text(2));
  row.product_code = TRY(r.text(3));
  row.product_name = TRY(r.text(4));
  row.unit_code = TRY(r.text(5));
  row.quantity = TRY(r.real(6));
  row.unit_price = TRY(r.integer(7));
  row.discount_rate = TRY(r.integer(8));
  row.tax_rate = TRY(r.integer(9));
  row.taxable_amount = TRY(r.integer(10));
  row.tax_amount = TRY(r.integer(11));
  row.total_amount = TRY(r.integer(12));
  return row;
}

}  // namespace

[[nodiscard]] db::DbResult<std::vector<InvoiceListRow>> list_invoices_with_names(db::Connection& conn) {
  return queries::query_list(conn, kListInvoices, map_invoice);
}

[[nodiscard]] db::DbResult<std::vector<InvoiceItemRow>> invoice_details(db::Connection& conn, const std::string& invoice_id) {
  return queries::query_list(conn, kInvoiceDetails, map_item, invoice_id);
}

[[nodiscard]] db::DbResult<std::vector<InvoiceListRow>> erp_list_invoices(const db::DbState& db) {
  return queries::pooled(db, [](db::Connection& c) { return list_invoices_with_names(c); });
}

[[nodiscard]] db::DbResult<std::vector<InvoiceItemRow>> erp_get_invoice_details(const db::DbState& db,
                                                                  const std::string& invoice_id) {
  return queries::pooled(db, [&](db::Connection& c) { return invoice_details(c, invoice_id); });
}

}  // namespace pelvaro::invoicing
