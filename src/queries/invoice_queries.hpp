#pragma once
// Purchase and sales invoices as other programs read them: one page with the
// sales and purchase figures, and one invoice with its lines. Amounts in
// kuruş, dates in Unix seconds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"

namespace pelvaro::queries {

struct InvoicePageFilter {
  std::optional<std::string> type;          // "SALE" or "PURCHASE", loosely written; others list both
  std::optional<std::string> q;             // invoice number, account name or code, warehouse name
  std::optional<std::string> warehouse_id;  // an existing warehouse's id
  std::optional<std::string> account_id;    // trimmed; blank for none
  std::optional<std::int64_t> start, end;   // issue_date bounds, inclusive
};

struct InvoicePageRow {
  std::string id, invoice_no, invoice_type;
  std::int64_t issue_date = 0;
  std::string account_id, account_name, account_code;
  std::string warehouse_id, warehouse_name;
  std::int64_t taxable_total = 0, tax_total = 0, net_total = 0;
};

struct InvoicePage {
  // Over every filter but the type.
  std::int64_t sales_amount = 0, sales_count = 0, purchase_amount = 0, purchase_count = 0, invoices_count = 0;
  std::int64_t total = 0;  // the matches of every filter
  std::vector<InvoicePageRow> rows;
};

// Newest first, `limit` rows from `offset`.
[[nodiscard]] db::DbResult<InvoicePage> invoice_page(db::Connection& conn, const InvoicePageFilter& filter,
                                                     std::int64_t limit, std::int64_t offset);

struct InvoiceDocumentLine {
  std::string id, product_id, product_code, product_name;
  std::optional<std::string> barcode;
  std::string unit;  // "Adet" when unreadable
  double quantity = 0.0;
  std::int64_t unit_price = 0;
  std::int64_t discount_rate = 0;  // basis points; 0 when unreadable
  std::int64_t tax_rate = 0;       // basis points
  std::int64_t taxable_amount = 0, tax_amount = 0, total_amount = 0;
};

struct InvoiceDocument {
  std::string id, invoice_no, invoice_type;
  std::int64_t issue_date = 0;
  std::optional<std::int64_t> due_date;
  std::int64_t discount_total = 0, taxable_total = 0, tax_total = 0, net_total = 0;
  std::string status;
  std::optional<std::string> gib_status, gib_uuid, notes;
  std::string account_id, account_name, account_code;
  std::optional<std::string> account_tax_office, account_tax_number, account_phone, account_email, account_address;
  std::string warehouse_id, warehouse_name, warehouse_code;
  std::vector<InvoiceDocumentLine> lines;  // by line id
};

// By id or invoice number (trimmed); none when no invoice matches. A line
// that cannot be read fails the read.
[[nodiscard]] db::DbResult<std::optional<InvoiceDocument>> find_invoice_document(db::Connection& conn,
                                                                                 std::string_view requested);

}  // namespace pelvaro::queries
