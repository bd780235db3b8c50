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

// A sale left for a later run, and why.
struct PastSaleLeft {
  std::string receipt_no;
  std::string reason;
};

struct PastSalesRun {
  std::uint64_t invoiced = 0;
  std::vector<PastSaleLeft> left;
};

// The body on the writer's connection: the sales invoiced, and each sale
// that could not be (it waits for the next run).
[[nodiscard]] db::DbResult<PastSalesRun> invoice_past_sales(db::Connection& conn);

// "{n} geçmiş satış faturalandı; {m} satış faturalanamadı, sonraki
// çalıştırmada yeniden denenecek: {receipt} ({reason}); …"
[[nodiscard]] std::string past_sales_left_text(const PastSalesRun& run);

// erp_sync_past_sales: the number of sales invoiced. When a sale could not
// be invoiced the run is never silent: the ones invoiced stay, and the
// answer is the Validation error past_sales_left_text names them in.
[[nodiscard]] db::DbResult<std::uint64_t> erp_sync_past_sales(const db::DbState& db);

// The start-up run: waits for the job and drops its answer, whatever it is.
void sync_past_sales_at_startup(const db::DbState& db);

}  // namespace pelvaro::invoicing
