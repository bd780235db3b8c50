#pragma once
// Reading back saved invoices through the read pool: every invoice with its
// account's and warehouse's names, and the lines of one invoice.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "json/codec.hpp"
#include "json/types/invoice_types.hpp"

namespace pelvaro::invoicing {

// Newest issue date first, then the later-saved first.
[[nodiscard]] db::DbResult<std::vector<InvoiceListRow>> list_invoices_with_names(db::Connection& conn);
// The lines of one invoice in ascending line-id order; empty for an unknown id.
[[nodiscard]] db::DbResult<std::vector<InvoiceItemRow>> invoice_details(db::Connection& conn,
                                                                       const std::string& invoice_id);

// What a page of the list asks for: a type ("SALE" or "PURCHASE"; none or
// anything else lists both), a search (the invoice number, the account's or
// the warehouse's name, Turkish letters folded, any case), and `limit` rows
// from `offset` in the list's order.
struct InvoiceListAsk {
  std::optional<std::string> type;
  std::optional<std::string> search;
  std::uint64_t offset = 0;
  std::uint64_t limit = 0;
};
[[nodiscard]] db::DbResult<InvoiceListPage> invoice_list_page(db::Connection& conn, const InvoiceListAsk& ask);

// erp_list_invoices: every invoice as a list; asked with a limit, one page
// (InvoiceListPage) instead. erp_get_invoice_details.
[[nodiscard]] db::DbResult<json::RawJson> erp_list_invoices(const db::DbState& db, std::optional<std::uint64_t> limit,
                                                            std::optional<std::uint64_t> offset,
                                                            std::optional<std::string> invoice_type,
                                                            std::optional<std::string> search);
[[nodiscard]] db::DbResult<std::vector<InvoiceItemRow>> erp_get_invoice_details(const db::DbState& db,
                                                                                const std::string& invoice_id);

}  // namespace pelvaro::invoicing
