#pragma once
// Purchase and sales invoices as the local API shows them: one page with the
// sales and purchase figures, and one invoice in full.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "json/json.hpp"

namespace pelvaro::http_api {

struct InvoiceAccountMini {
  std::string id, name, code;
};
struct InvoiceWarehouseMini {
  std::string id, name;
};

struct InvoiceListItem {
  std::string id;
  std::string invoice_no;
  std::string invoice_type;
  std::string issue_date;
  InvoiceAccountMini account;
  InvoiceWarehouseMini warehouse;
  double subtotal = 0, vat_total = 0, grand_total = 0;
};

struct InvoiceListResponse {
  double total_sales_amount = 0;
  std::uint64_t total_sales_count = 0;
  double total_purchase_amount = 0;
  std::uint64_t total_purchase_count = 0;
  std::uint64_t total_invoices_count = 0;
  std::uint64_t page = 1;
  std::uint64_t limit = 50;
  std::uint64_t total = 0;
  std::vector<InvoiceListItem> data;
};

struct InvoiceListFilter {
  std::optional<std::string> type;
  std::optional<std::string> q;
  std::optional<std::string> warehouse_id;  // already resolved
  std::optional<std::string> account_id;
  std::optional<std::int64_t> start;
  std::optional<std::int64_t> end;
};

struct InvoiceAccountFull {
  std::string id, name, code;
  std::optional<std::string> tax_office, tax_number, phone, email, address;
};
struct InvoiceWarehouseFull {
  std::string id, name, code;
};

struct InvoiceItemDetail {
  std::string id, product_id, product_name, product_code;
  std::optional<std::string> barcode;
  std::string unit;
  double quantity = 0, unit_price = 0, vat_rate = 0, discount_amount = 0, taxable_amount = 0, tax_amount = 0,
         line_total = 0;
};

struct VatBreakdownItem {
  double vat_rate = 0, taxable_amount = 0, vat_amount = 0;
};

struct InvoiceDetail {
  std::string id, invoice_no, invoice_type, issue_date;
  std::optional<std::string> due_date;
  std::string status;
  std::optional<std::string> gib_status, gib_uuid, notes;
  InvoiceAccountFull account;
  InvoiceWarehouseFull warehouse;
  double subtotal = 0, vat_total = 0, discount_total = 0, grand_total = 0;
  std::vector<InvoiceItemDetail> items;
  std::vector<VatBreakdownItem> vat_breakdown;
};

std::string invoice_list_to_json(const InvoiceListResponse& r);
std::string invoice_detail_to_json(const InvoiceDetail& d);

// Per VAT rate (basis points): the summed taxable and tax kuruş of its lines.
struct VatRateSums {
  std::int64_t rate = 0, taxable = 0, tax = 0;
};
std::vector<VatBreakdownItem> collect_invoice_detail_items(const std::vector<VatRateSums>& sums);

// Newest first; the figures cover every filter but the type.
[[nodiscard]] db::DbResult<InvoiceListResponse> query_api_invoices_page(db::Connection& conn, const InvoiceListFilter& filter,
                                                          std::uint64_t page, std::uint64_t limit);
// By id or invoice number (trimmed); none when no invoice matches. Lines that
// cannot be read are left out; a failing statement is an error.
[[nodiscard]] db::DbResult<std::optional<InvoiceDetail>> query_api_invoice_detail(db::Connection& conn, std::string_view requested);

}  // namespace pelvaro::http_api
