#include "invoicing/past_sales.hpp"

#include <fmt/format.h>

#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "invoicing/earchive_records.hpp"
#include "invoicing/journal_numbering.hpp"
#include "invoicing/saturating.hpp"
#include "platform/log.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"
#include "queries/catalog_lookups.hpp"
#include "queries/columns.hpp"
#include "queries/inventory_lookups.hpp"
#include "queries/invoicing_lookups.hpp"
#include "queries/runner.hpp"
#include "sales/retail_invoice.hpp"
#include "sales/vat_calculator.hpp"

namespace pelvaro::invoicing {
namespace {

constexpr std::string_view kRetailAccountId = "acc-retail-generic";
constexpr std::string_view kGenericProductId = "prod-generic";

constexpr std::string_view kEnsureAccount =
    "INSERT OR IGNORE INTO accounts (id, account_type, code, name, tax_office, tax_number, credit_limit, "
    "current_balance, is_active, created_at) VALUES (?1, 'CUSTOMER', 'CAR-PERAKENDE', "
    "'Perakende Müşteri (Nihai Tüketici)', 'Bireysel V.D.', '11111111111', 0, 0, 1, ?2)";
constexpr std::string_view kEnsureUnit = "INSERT OR IGNORE INTO units (id, name, code) VALUES ('unit-adet', 'Adet', 'C62')";
constexpr std::string_view kEnsureProduct =
    "INSERT OR IGNORE INTO products (id, product_type, code, name, unit_id, vat_rate, purchase_price, sale_price, "
    "min_stock_level, has_variants, is_active, created_at) VALUES (?1, 'GOODS', 'URN-GENEL', "
    "'Muhtelif Perakende Ürün', 'unit-adet', 1000, 0, 0, 0, 0, 1, ?2)";
constexpr std::string_view kEnsureWarehouse =
    "INSERT OR IGNORE INTO warehouses (id, branch_id, code, name, is_default, is_active, created_at) "
    "VALUES (?1, 'branch-01', 'D-01', 'Merkez Ana Depo', 1, 1, ?2)";

constexpr std::string_view kPastSales =
    "SELECT s.id, s.receipt_no, s.total_gross, s.total_vat, s.total_discount, s.payment_method, s.created_at "
    "FROM sales s WHERE s.status = 'COMPLETED' AND NOT EXISTS (SELECT 1 FROM invoices inv "
    "WHERE inv.id = 'INV-' || s.id OR inv.invoice_no = s.receipt_no) ORDER BY s.created_at ASC";
constexpr std::string_view kPastSaleItems =
    "SELECT si.variant_id, COALESCE(si.item_name, p.name, 'Satış Kalemi'), "
    "COALESCE(si.barcode, (SELECT bc.barcode FROM barcodes bc WHERE bc.variant_id = si.variant_id LIMIT 1)), "
    "si.quantity, si.unit_price, si.vat_rate, si.vat_amount, si.line_total "
    "FROM sale_items si LEFT JOIN products p ON si.variant_id = p.id WHERE si.sale_id = ?1";

constexpr std::string_view kInsertInvoice =
    "INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, due_date, "
    "gross_total, discount_total, taxable_total, tax_total, net_total, status, gib_status, gib_uuid, notes, "
    "created_at) VALUES (?1, 'SALE', ?2, ?3, ?4, ?5, ?5, ?6, ?7, ?8, ?9, ?10, 'APPROVED', 'APPROVED', ?11, ?12, ?5)";
constexpr std::string_view kInsertLine =
    "INSERT INTO invoice_items (id, invoice_id, product_id, variant_id, quantity, unit_price, discount_rate, "
    "tax_rate, taxable_amount, tax_amount, total_amount, name_snapshot, code_snapshot, barcode_snapshot) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?7, ?8, ?9, ?10, ?11, ?12, ?13)";
constexpr std::string_view kInsertPlaceholder =
    "INSERT INTO earchive_invoices (id, sale_id, invoice_uuid, invoice_no, customer_title, customer_tax_id, "
    "total_payable, total_vat, status, ubl_xml, signed_hash, qr_code_url, created_at, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, 'Nihai Tüketici', '11111111111', ?5, ?6, 'APPROVED', ?7, NULL, ?8, ?9, ?9) "
    "ON CONFLICT(invoice_uuid) DO NOTHING";
constexpr std::string_view kInsertEntry =
    "INSERT OR IGNORE INTO journal_entries (id, entry_no, date, doc_type, reference_id, description, total_debit, "
    "total_credit, is_balanced, created_at) VALUES (?1, ?2, ?3, 'SATIS', ?4, ?5, ?6, ?6, 1, ?7)";
constexpr std::string_view kInsertEntryLine =
    "INSERT INTO journal_entry_lines (id, entry_id, account_code, account_name, debit, credit, description) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";

std::shared_ptr<spdlog::logger> log() { return platform::logger("pelvaro_pos::invoicing"); }

[[nodiscard]] db::DbResult<PastSaleItemRow> read_item(const queries::Row& r) {
  using I = PastSaleItemRow;
  return queries::read_columns(r, &I::variant_id, &I::item_name, &I::barcode, &I::quantity, &I::unit_price,
                               &I::vat_rate, &I::vat_amount, &I::line_total);
}

// An unreadable row becomes none, so the caller sees that one is missing.
[[nodiscard]] db::DbResult<std::optional<PastSaleItemRow>> map_item(const queries::Row& r) {
  auto item = read_item(r);
  if (!item) return std::optional<PastSaleItemRow>{};
  return std::optional<PastSaleItemRow>(std::move(*item));
}

struct LineProduct {
  std::string product_id;
  std::optional<std::string> variant_id;
};

// The item itself when it is a product; else the model of its variant when
// that model is a product (the variant kept); else the generic product.
[[nodiscard]] db::DbResult<LineProduct> line_product(db::Connection& conn, const std::string& variant_id) {
  if (TRY(queries::product_exists(conn, variant_id))) return LineProduct{variant_id, std::nullopt};
  if (auto model = TRY(queries::variant_model_product(conn, variant_id))) return LineProduct{*model, variant_id};
  return LineProduct{std::string(kGenericProductId), std::nullopt};
}

struct SaleAmounts {
  std::int64_t net = 0;
  std::int64_t taxable = 0;
};

[[nodiscard]] db::DbResult<void> write_invoice_lines(db::Connection& conn, const SaleRecord& sale, const std::string& invoice_id,
                                       const std::vector<PastSaleItemRow>& items, const SaleAmounts& amounts) {
  if (items.empty()) {
    return db::execute(conn, kInsertLine, fmt::format("INVL-{}-0", sale.id), invoice_id, kGenericProductId, nullptr,
                       1.0, amounts.net, std::int64_t{1000}, amounts.taxable, sale.total_vat, amounts.net,
                       "Perakende Satış Kalemi", "URN-GEN", nullptr);
  }
  // The sale's discount is spread over its lines, so that they add up to the invoice.
  std::vector<std::int64_t> totals;
  totals.reserve(items.size());
  for (const PastSaleItemRow& item : items) totals.push_back(item.line_total);
  const std::vector<std::int64_t> shares = sales::discount_shares(totals, amounts.net);
  for (std::size_t k = 0; k < items.size(); ++k) {
    const PastSaleItemRow& item = items[k];
    const LineProduct product = TRY(line_product(conn, item.variant_id));
    const std::int64_t total = saturating_sub(item.line_total, shares[k]);
    TRY_VOID(db::execute(conn, kInsertLine, fmt::format("INVL-{}-{}", sale.id, k), invoice_id, product.product_id,
                         product.variant_id, static_cast<double>(item.quantity), item.unit_price, item.vat_rate,
                         saturating_sub(total, item.vat_amount), item.vat_amount, total, item.item_name,
                         TRY(queries::sold_item_code(conn, item.variant_id)).value_or(item.variant_id), item.barcode));
  }
  return {};
}

// The SATIS entry of the sale. Posted only when no entry of the sale or of
// its invoice exists; its lines go only under the entry written here.
[[nodiscard]] db::DbResult<void> post_sale_entry(db::Connection& conn, const SaleRecord& sale, const std::string& invoice_id,
                                   const SaleAmounts& amounts, std::int64_t now) {
  const std::string entry_id = journal_entry_id(sale.id);
  if (TRY(queries::journal_entry_present(conn, entry_id, invoice_id))) return {};

  const std::string entry_no = TRY(next_journal_number(conn, sale.created_at));
  const std::int64_t written =
      TRY(db::execute_changes(conn, kInsertEntry, entry_id, entry_no, sale.created_at, invoice_id,
                              fmt::format("{} No'lu Satış Faturası ({})", sale.receipt_no, sale.payment_method),
                              amounts.net, now));
  if (written == 0)
    return std::unexpected(db::DbError::sqlite(
        fmt::format("Yevmiye kaydı yazılamadı: {} numarası başka bir kayıtta kullanılıyor", entry_no)));

  // The same lines as the sale booked at the till.
  const auto lines = sales::sale_posting_lines(sale.payment_method, sale.receipt_no, amounts.net, amounts.taxable,
                                               sale.total_vat);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const sales::SalePostingLine& l = lines[i];
    TRY_VOID(db::execute(conn, kInsertEntryLine, fmt::format("jrnl-{}-{}-{}", sale.id, platform::uuid_prefix(6), i),
                         entry_id, l.account_code, l.account_name, l.debit, l.credit, l.description));
  }
  return {};
}

[[nodiscard]] db::DbResult<void> invoice_one_sale(db::Connection& conn, const SaleRecord& sale,
                                    const std::vector<PastSaleItemRow>& items, const std::string& warehouse_id,
                                    std::int64_t now) {
  SaleAmounts amounts;
  amounts.net = saturating_sub(sale.total_gross, sale.total_discount);
  amounts.taxable = saturating_sub(amounts.net, sale.total_vat);
  const std::string invoice_id = "INV-" + sale.id;
  // A sale already given its e-Archive invoice (approved, or queued until the
  // integrator can be reached) keeps it as its only one: the invoice takes
  // its UUID and its number (the receipt number when another invoice holds
  // that number), and no placeholder is written.
  const auto issued = TRY(find_earchive_invoice_of_sale(conn, sale.id));
  const std::string uuid = issued ? issued->invoice_uuid : platform::uuid_v4();
  SaleRecord invoiced = sale;
  if (issued && !TRY(queries::invoice_exists(conn, invoice_id, issued->invoice_no)))
    invoiced.receipt_no = issued->invoice_no;

  TRY_VOID(db::execute(conn, kInsertInvoice, invoice_id, invoiced.receipt_no, kRetailAccountId, warehouse_id,
                       sale.created_at, sale.total_gross, sale.total_discount, amounts.taxable, sale.total_vat,
                       amounts.net, uuid, fmt::format("Geçmiş Satış Faturası - Ödeme: {}", sale.payment_method)));
  TRY_VOID(write_invoice_lines(conn, sale, invoice_id, items, amounts));

  if (!issued) {
    sales::VerificationSettings link;
    link.seller_tax_number = TRY(queries::stored_seller_tax_number(conn));
    // Best effort: a number already held by another e-Archive row leaves the
    // invoice without its e-Archive row.
    (void)db::execute(conn, kInsertPlaceholder, "einv-" + uuid, sale.id, uuid, sale.receipt_no, amounts.net,
                      sale.total_vat, std::string(),
                      sales::verification_url(link, sale.receipt_no, uuid), sale.created_at);
  }

  // The entry names the invoice by the number it carries.
  return post_sale_entry(conn, invoiced, invoice_id, amounts, now);
}

[[nodiscard]] db::DbResult<std::string> invoice_warehouse(db::Connection& conn, std::int64_t now) {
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
    if (!row) return std::optional<std::vector<PastSaleItemRow>>{};
    items.push_back(*row);
  }
  return std::optional<std::vector<PastSaleItemRow>>(std::move(items));
}

[[nodiscard]] db::DbResult<std::uint64_t> invoice_past_sales(db::Connection& conn) {
  const std::int64_t now = platform::unix_now();
  auto tx = TRY(db::Transaction::begin(conn));

  TRY_VOID(db::execute(conn, kEnsureAccount, kRetailAccountId, now));
  (void)db::execute(conn, kEnsureUnit);
  (void)db::execute(conn, kEnsureProduct, kGenericProductId, now);
  const std::string warehouse_id = TRY(invoice_warehouse(conn, now));

  const std::vector<SaleRecord> sales = TRY(collect_past_sale_rows(conn));
  std::uint64_t invoiced = 0;
  for (const SaleRecord& sale : sales) {
    const auto items = TRY(collect_past_sale_item_rows(conn, sale.id));
    if (!items) {
      log()->warn("Geçmiş satış faturalanmadı, satış kalemi okunamadı ({}); sonraki çalıştırmada yeniden denenecek",
                  sale.receipt_no);
      continue;
    }
    TRY_VOID(invoice_one_sale(conn, sale, *items, warehouse_id, now));
    ++invoiced;
  }

  TRY_VOID(db::commit_transaction(tx));
  return invoiced;
}

[[nodiscard]] db::DbResult<std::uint64_t> erp_sync_past_sales(const db::DbState& db) {
  return db.write([](db::Connection& c) { return invoice_past_sales(c); });
}

void sync_past_sales_at_startup(const db::DbState& db) { (void)erp_sync_past_sales(db); }

}  // namespace pelvaro::invoicing
