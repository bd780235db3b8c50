#pragma once
// Invoicing completed sales that have no invoice yet (sales recorded before
// the automatic invoice existed, or whose documents could not be written):
// each gets its SALE invoice with lines, an e-Archive row (its document written when it is issued) and a
// SATIS journal entry, all in one writer transaction. Nothing else of the
// sale (money, stock, outbox) is touched: the sale itself did that. Run once
// at every start and on demand; a sale once invoiced no longer qualifies.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "ledger/retail_invoice.hpp"
#include "queries/sale_rows.hpp"

namespace pelvaro::invoicing {

// A stored sale line, read for its invoice.
using PastSaleItemRow = ledger::RetailInvoiceLine;

// Completed sales without their invoice (none with the id "INV-{sale}"),
// oldest first; unreadable rows are left out.
[[nodiscard]] db::DbResult<std::vector<SaleRecord>> collect_past_sale_rows(db::Connection& conn);

// The items of one sale; none when one of its rows cannot be read (the sale
// then waits for a later run rather than being invoiced with a line missing).
[[nodiscard]] db::DbResult<std::optional<std::vector<PastSaleItemRow>>> collect_past_sale_item_rows(
    db::Connection& conn, const std::string& sale_id);

// The body on the writer's connection: the number of sales invoiced.
[[nodiscard]] db::DbResult<std::uint64_t> invoice_past_sales(db::Connection& conn);

// erp_sync_past_sales.
[[nodiscard]] db::DbResult<std::uint64_t> erp_sync_past_sales(const db::DbState& db);

// The start-up run: waits for the job and drops its answer, whatever it is.
void sync_past_sales_at_startup(const db::DbState& db);

}  // namespace pelvaro::invoicing
