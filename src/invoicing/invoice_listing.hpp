#pragma once
// Reading back saved invoices through the read pool: every invoice with its
// account's and warehouse's names, and the lines of one invoice.
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "json/types/invoice_types.hpp"

namespace pelvaro::invoicing {

// Newest issue date first, then the later-saved first.
[[nodiscard]] db::DbResult<std::vector<InvoiceListRow>> list_invoices_with_names(db::Connection& conn);
// The lines of one invoice in ascending line-id order; empty for an unknown id.
[[nodiscard]] db::DbResult<std::vector<InvoiceItemRow>> invoice_details(db::Connection& conn,
                                                                       const std::string& invoice_id);

// erp_list_invoices / erp_get_invoice_details.
[[nodiscard]] db::DbResult<std::vector<InvoiceListRow>> erp_list_invoices(const db::DbState& db);
[[nodiscard]] db::DbResult<std::vector<InvoiceItemRow>> erp_get_invoice_details(const db::DbState& db,
                                                                                const std::string& invoice_id);

}  // namespace pelvaro::invoicing
