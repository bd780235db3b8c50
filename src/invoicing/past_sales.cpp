/*
 * Finds completed sales that have no invoice row and writes the missing documents for each of them
 * inside one outer transaction. invoice_past_sales first prepares the retail account and the
 * warehouse, then lists the sales, reads the items of each and hands them to invoice_one_sale
 * under a savepoint. A sale that fails there is noted in PastSalesRun and the loop goes on, unless
 * the database has ended the transaction. erp_sync_past_sales runs this as a write job and turns
 * leftovers into an error only once the job has committed.
 */
#include "invoicing/past_sales.hpp"

#include <fmt/format.h>

#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "invoicing/earchive_records.hpp"
#include "invoicing/saturating.hpp"
#include "ledger/retail_invoice.hpp"
#include "ledger/sale_earchive_row.hpp"
#include "platform/log.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"
#include "queries/columns.hpp"
#include "queries/inventory_lookups.hpp"
#include "queries/invoicing_lookups.hpp"
#include "queries/runner.hpp"
#include "sales/retail_invoice.hpp"

namespace pelvaro::invoicing {
namespace {

// OR IGNORE leaves a warehouse already stored under this id as it is, so the statement can run
// again without resetting its name or flags.
constexpr std::string_view kEnsureWarehouse =
    "INSERT OR IGNORE INTO warehouses (id, branch_id, code, name, is_default, is_active, created_at) "
    "VALUES (?1, 'branch-01', 'D-01', 'Merkez Ana Depo', 1, 1, ?2)";

// The id test is what makes a run repeatable: a sale S1 drops out as soon as INV-S1 exists,
// whatever state that invoice is in. Oldest first also decides which of two sales claiming the
// same number gets it.
constexpr std::string_view kPastSales =
    "SELECT s.id, s.receipt_no, s.total_gross, s.total_vat, s.total_discount, s.payment_method, s.created_at "
    "FROM sales s WHERE s.status = 'COMPLETED' AND NOT EXISTS (SELECT 1 FROM invoices inv "
    "WHERE inv.id = 'INV-' || s.id) ORDER BY s.created_at ASC";
// The LEFT JOIN keeps a line whose product row is gone; its name then falls back to the fixed
// text. COALESCE passes over NULL only, so a stored name that is empty stays empty.
constexpr std::string_view kPastSaleItems =
    "SELECT si.variant_id, COALESCE(si.item_name, p.name, 'Satış Kalemi'), "
    "COALESCE(si.barcode, (SELECT bc.barcode FROM barcodes bc WHERE bc.variant_id = si.variant_id LIMIT 1)), "
    "si.quantity, si.unit_price, si.vat_rate, si.vat_amount, si.line_total "
    "FROM sale_items si LEFT JOIN products p ON si.variant_id = p.id WHERE si.sale_id = ?1";

std::shared_ptr<spdlog::logger> log() { return platform::logger("pelvaro_pos::invoicing"); }

[[nodiscard]] db::DbResult<PastSaleItemRow> read_item(const queries::Row& r) {
  using I = PastSaleItemRow;
  // No column names are given, so the order of these members has to follow the SELECT list of
  // kPastSaleItems.
  return queries::read_columns(r, &I::variant_id, &I::item_name, &I::barcode, &I::quantity, &I::unit_price,
                               &I::vat_rate, &I::vat_amount, &I::line_total);
}

// An unreadable row becomes none, so the caller sees that one is missing.
[[nodiscard]] db::DbResult<std::optional<PastSaleItemRow>> map_item(const queries::Row& r) {
  auto item = read_item(r);
  if (!item) return std::optional<PastSaleItemRow>{};
  return std::optional<PastSaleItemRow>(std::move(*item));
}

[[nodiscard]] db::DbResult<void> invoice_one_sale(db::Connection& conn, const SaleRecord& sale,
                                    const std::vector<PastSaleItemRow>& items, const std::string& warehouse_id,
                                    std::int64_t now) {
  // The gross here is the amount before the discount: 12000 less 2000 gives a net of 10000.
  const std::int64_t net = saturating_sub(sale.total_gross, sale.total_discount);
  // A sale already given its e-Archive invoice (approved, or queued until the
  // integrator can be reached) keeps it as its only one: the invoice takes
  // its UUID and its number, and no placeholder is written.
  const auto issued = TRY(find_earchive_invoice_of_sale(conn, sale.id));
  // The UUID and the number are settled once, here, and the same pair goes into the invoice, the
  // entry text and the e-Archive row, which keeps the three in agreement.
  const std::string uuid = issued ? issued->invoice_uuid : platform::uuid_v4();
  const std::string invoice_no = issued ? issued->invoice_no : sale.receipt_no;

  ledger::RetailInvoice invoice;
  invoice.sale_id = sale.id;
  invoice.invoice_no = invoice_no;
  invoice.warehouse_id = warehouse_id;
  invoice.date = sale.created_at;
  invoice.gross = sale.total_gross;
  invoice.discount = sale.total_discount;
  invoice.vat = sale.total_vat;
  invoice.net = net;
  invoice.uuid = uuid;
  invoice.payment_method = sale.payment_method;
  invoice.notes = fmt::format("Geçmiş Satış Faturası - Ödeme: {}", sale.payment_method);
  // The entry names the invoice by the number it carries.
  invoice.entry_description = fmt::format("{} No'lu Satış Faturası ({})", invoice_no, sale.payment_method);
  invoice.lines = items;
  TRY_VOID(ledger::write_retail_invoice(conn, invoice, now));

  // In this branch invoice_no equals the receipt number, so the row and its verification link
  // carry the number the invoice was just written with.
  if (!issued) {
    sales::VerificationSettings link;
    link.seller_tax_number = TRY(queries::stored_seller_tax_number(conn));
    // A number another e-Archive row holds fails the sale's invoicing with
    // the rest of its documents: it is reported and tried again later,
    // never left with an invoice and no e-Archive row.
    TRY_VOID(ledger::write_sale_earchive_row(conn, {sale.id, uuid, sale.receipt_no, net, sale.total_vat,
                                                    sales::verification_url(link, sale.receipt_no, uuid),
                                                    sale.created_at}));
  }
  return {};
}

[[nodiscard]] db::DbResult<std::string> invoice_warehouse(db::Connection& conn, std::int64_t now) {
  // A lookup that fails is treated like a missing default warehouse: both lead to the fallback id.
  auto found = queries::default_warehouse_id(conn);
  if (found) return std::move(*found);
  (void)db::execute(conn, kEnsureWarehouse, queries::kFallbackWarehouseId, now);
  return std::string(queries::kFallbackWarehouseId);
}

}  // namespace

[[nodiscard]] db::DbResult<std::vector<SaleRecord>> collect_past_sale_rows(db::Connection& conn) {
  return queries::query_collect(conn, kPastSales, queries::read_sale_totals);
}

[[nodiscard]] db::DbResult<std::optional<std::vector<PastSaleItemRow>>> collect_past_sale_item_rows(db::Connection& conn,
                                                                                     const std::string& sale_id) {
  const auto rows = TRY(queries::query_list(conn, kPastSaleItems, map_item, sale_id));
  std::vector<PastSaleItemRow> items;
  items.reserve(rows.size());
  for (const auto& row : rows) {
    // One unreadable row gives up the whole list. A sale without any rows is a different case: it
    // yields an empty list, which is present, and the sale goes on to be invoiced.
    if (!row) return std::optional<std::vector<PastSaleItemRow>>{};
    items.push_back(*row);
  }
  return std::optional<std::vector<PastSaleItemRow>>(std::move(items));
}

[[nodiscard]] db::DbResult<PastSalesRun> invoice_past_sales(db::Connection& conn) {
  // One instant serves the whole run as the time of writing, while each invoice is dated by its
  // sale's created_at.
  const std::int64_t now = platform::unix_now();
  auto tx = TRY(db::Transaction::begin(conn));

  TRY_VOID(ledger::ensure_retail_account(conn, now));
  const std::string warehouse_id = TRY(invoice_warehouse(conn, now));

  // The list is read completely before the first insert, so the invoices written below cannot
  // disturb the query that selects by their absence.
  const std::vector<SaleRecord> sales = TRY(collect_past_sale_rows(conn));
  PastSalesRun run;
  for (const SaleRecord& sale : sales) {
    const auto items = TRY(collect_past_sale_item_rows(conn, sale.id));
    if (!items) {
      log()->warn("Geçmiş satış faturalanmadı, satış kalemi okunamadı ({}); sonraki çalıştırmada yeniden denenecek",
                  sale.receipt_no);
      run.left.push_back({sale.receipt_no, "satış kalemi okunamadı"});
      continue;
    }
    // One sale whose invoice cannot be written (its number held by another
    // invoice, say) is left for a later run; the others are invoiced.
    auto sp = TRY(db::Savepoint::begin(conn, "past_sale"));
    if (auto done = invoice_one_sale(conn, sale, *items, warehouse_id, now); !done) {
      log()->warn("Geçmiş satış faturalanmadı ({}): {}; sonraki çalıştırmada yeniden denenecek", sale.receipt_no,
                  done.error().display());
      // SQLite may have ended the whole transaction: then nothing can go on.
      if (!conn.in_transaction()) return std::unexpected(done.error());
      run.left.push_back({sale.receipt_no, done.error().display()});
      continue;  // the savepoint rolls back as it leaves
    }
    // Releasing folds this sale's writes into the outer transaction, and it is counted only after
    // that. They become permanent with the commit below, so an early return before it reports no
    // sale as invoiced.
    TRY_VOID(sp.release());
    ++run.invoiced;
  }

  TRY_VOID(db::commit_transaction(tx));
  return run;
}

std::string past_sales_left_text(const PastSalesRun& run) {
  std::string each;
  // The separator depends on the text so far being empty, so two sales left read as "R1 (reason);
  // R2 (reason)".
  for (const PastSaleLeft& l : run.left) each += fmt::format("{}{} ({})", each.empty() ? "" : "; ", l.receipt_no, l.reason);
  return fmt::format("{} geçmiş satış faturalandı; {} satış faturalanamadı, sonraki çalıştırmada yeniden denenecek: {}",
                     run.invoiced, run.left.size(), each);
}

[[nodiscard]] db::DbResult<std::uint64_t> erp_sync_past_sales(const db::DbState& db) {
  const PastSalesRun run = TRY(db.write([](db::Connection& c) { return invoice_past_sales(c); }));
  // The job has already committed when this is tested, so answering an error does not undo the
  // sales that were invoiced.
  if (!run.left.empty()) return std::unexpected(db::DbError::validation(past_sales_left_text(run)));
  return run.invoiced;
}

void sync_past_sales_at_startup(const db::DbState& db) { (void)erp_sync_past_sales(db); }

}  // namespace pelvaro::invoicing
