#include "invoicing/invoice_listing.hpp"

#include "db/try.hpp"
#include "queries/columns.hpp"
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
  using ROW = InvoiceListRow;
  return queries::read_columns(r, &ROW::id, &ROW::invoice_type, &ROW::invoice_no, &ROW::account_id,
                                  &ROW::account_name, &ROW::warehouse_id, &ROW::warehouse_name, &ROW::issue_date,
                                  &ROW::gross_total, &ROW::discount_total, &ROW::taxable_total, &ROW::tax_total,
                                  &ROW::net_total, &ROW::status, &ROW::gib_status, &ROW::gib_uuid);
}

[[nodiscard]] db::DbResult<InvoiceItemRow> map_item(const queries::Row& r) {
  using ROW = InvoiceItemRow;
  return queries::read_columns(r, &ROW::id, &ROW::invoice_id, &ROW::product_id, &ROW::product_code,
                                  &ROW::product_name, &ROW::unit_code, &ROW::quantity, &ROW::unit_price,
                                  &ROW::discount_rate, &ROW::tax_rate, &ROW::taxable_amount, &ROW::tax_amount,
                                  &ROW::total_amount);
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
