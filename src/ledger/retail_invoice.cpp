#include "ledger/retail_invoice.hpp"

#include <fmt/format.h>

#include "db/execute.hpp"
#include "db/try.hpp"
#include "ledger/internal/event_entry.hpp"
#include "ledger/chart_of_accounts.hpp"
#include "ledger/payment_methods.hpp"
#include "ledger/posting_rules.hpp"
#include "platform/money_shares.hpp"
#include "queries/catalog_lookups.hpp"
#include "queries/invoicing_lookups.hpp"
#include "queries/runner.hpp"

namespace pelvaro::ledger {
namespace {

// The retail account is the buyer the documents name: the final consumer,
// under its TCKN and no tax office. A card still holding the texts older
// builds gave it takes the buyer's; a card the shop renamed keeps its name.
constexpr std::string_view kEnsureAccount =
    "INSERT OR IGNORE INTO accounts (id, account_type, code, name, tax_office, tax_number, credit_limit, "
    "current_balance, is_active, created_at) VALUES (?1, 'CUSTOMER', 'CAR-PERAKENDE', "
    "'Nihai Tüketici', NULL, '11111111111', 0, 0, 1, ?2)";
constexpr std::string_view kCorrectAccount =
    "UPDATE accounts SET name = CASE WHEN name = 'Perakende Müşteri (Nihai Tüketici)' THEN 'Nihai Tüketici' "
    "ELSE name END, tax_office = CASE WHEN tax_office = 'Bireysel V.D.' THEN NULL ELSE tax_office END "
    "WHERE id = ?1 AND (name = 'Perakende Müşteri (Nihai Tüketici)' OR tax_office = 'Bireysel V.D.')";
constexpr std::string_view kEnsureUnit = "INSERT OR IGNORE INTO units (id, name, code) VALUES ('unit-adet', 'Adet', 'C62')";
// Written unless a product holds its id or its code.
constexpr std::string_view kEnsureGenericProduct =
    "INSERT INTO products (id, product_type, code, name, unit_id, vat_rate, purchase_price, sale_price, is_active, "
    "created_at) SELECT ?1, 'SIMPLE', 'URUN-GENERIC', 'Muhtelif / Tanımsız Ürün', 'unit-adet', ?2, 0, ?3, 1, ?4 "
    "WHERE NOT EXISTS (SELECT 1 FROM products WHERE id = ?1 OR code = 'URUN-GENERIC')";
constexpr std::string_view kInvoiceOfSale = "SELECT EXISTS(SELECT 1 FROM invoices WHERE id = ?1)";
constexpr std::string_view kInsertInvoice =
    "INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, due_date, "
    "gross_total, discount_total, taxable_total, tax_total, net_total, status, gib_status, gib_uuid, notes, "
    "created_at) VALUES (?1, 'SALE', ?2, ?3, ?4, ?5, ?5, ?6, ?7, ?8, ?9, ?10, 'APPROVED', 'APPROVED', ?11, ?12, ?5)";
constexpr std::string_view kInsertLine =
    "INSERT INTO invoice_items (id, invoice_id, product_id, variant_id, quantity, unit_price, discount_rate, "
    "tax_rate, taxable_amount, tax_amount, total_amount, name_snapshot, code_snapshot, barcode_snapshot) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?7, ?8, ?9, ?10, ?11, ?12, ?13)";

// The product an invoice line points at: the item itself when it is a
// simple product, else the model of its variant when that model is a
// product, else the generic product (written on first use).
[[nodiscard]] db::DbResult<std::string> line_product(db::Connection& conn, const RetailInvoiceLine& item,
                                                     const queries::SoldItemRefs& refs, std::int64_t now) {
  if (refs.is_product) return item.variant_id;
  if (refs.model_product) return *refs.model_product;
  (void)db::execute(conn, kEnsureUnit);
  TRY_VOID(db::execute(conn, kEnsureGenericProduct, kGenericProductId, item.vat_rate, item.unit_price, now));
  return std::string(kGenericProductId);
}

[[nodiscard]] db::DbResult<void> write_lines(db::Connection& conn, const RetailInvoice& in, const std::string& invoice_id,
                                             std::int64_t taxable, std::int64_t now) {
  if (in.lines.empty()) {
    const RetailInvoiceLine whole{"", "Perakende Satış Kalemi", std::nullopt, 1, in.net, 1000, in.vat, in.net};
    // No item to read: the generic product.
    const std::string product = TRY(line_product(conn, whole, queries::SoldItemRefs{}, now));
    return db::execute(conn, kInsertLine, fmt::format("INVL-{}-0", in.sale_id), invoice_id, product, nullptr, 1.0,
                       in.net, std::int64_t{1000}, taxable, in.vat, in.net, whole.item_name, "URUN-GENERIC", nullptr);
  }
  // A cart discount the lines do not carry yet is spread over them, as the
  // e-Archive document spreads it.
  std::vector<std::int64_t> totals;
  totals.reserve(in.lines.size());
  for (const RetailInvoiceLine& item : in.lines) totals.push_back(item.line_total);
  const std::vector<std::int64_t> shares = platform::discount_shares(totals, in.net);
  for (std::size_t i = 0; i < in.lines.size(); ++i) {
    const RetailInvoiceLine& item = in.lines[i];
    const queries::SoldItemRefs refs = item.refs ? *item.refs : TRY(queries::sold_item_refs(conn, item.variant_id));
    const std::string product = TRY(line_product(conn, item, refs, now));
    // 0 <= share <= line total; the VAT is never negative.
    const std::int64_t total = item.line_total - shares[i];
    TRY_VOID(db::execute(conn, kInsertLine, fmt::format("INVL-{}-{}", in.sale_id, i), invoice_id, product,
                         item.variant_id, static_cast<double>(item.quantity), item.unit_price, item.vat_rate,
                         total - item.vat_amount, item.vat_amount, total, item.item_name,
                         refs.code.value_or(item.variant_id), item.barcode));
  }
  return {};
}

}  // namespace

std::string retail_invoice_id(std::string_view sale_id) { return fmt::format("INV-{}", sale_id); }

db::DbResult<bool> sale_invoiced(db::Connection& conn, std::string_view sale_id) {
  return queries::query_row(conn, kInvoiceOfSale, queries::boolean_column, retail_invoice_id(sale_id));
}

db::DbResult<void> ensure_retail_account(db::Connection& conn, std::int64_t now) {
  TRY_VOID(db::execute(conn, kEnsureAccount, kRetailAccountId, now));
  return db::execute(conn, kCorrectAccount, kRetailAccountId);
}

db::DbResult<void> write_retail_invoice(db::Connection& conn, const RetailInvoice& in, std::int64_t now) {
  const std::string invoice_id = retail_invoice_id(in.sale_id);
  const std::string account_id = in.account_id.empty() ? std::string(kRetailAccountId) : in.account_id;
  // 0 <= VAT <= net once the sale was accepted.
  const std::int64_t taxable = in.net - in.vat;
  TRY_VOID(db::execute(conn, kInsertInvoice, invoice_id, in.invoice_no, account_id, in.warehouse_id, in.date, in.gross,
                       in.discount, taxable, in.vat, in.net, in.uuid, in.notes));
  TRY_VOID(write_lines(conn, in, invoice_id, taxable, now));

  const std::string entry_id = journal_entry_id(in.sale_id);
  if (TRY(queries::journal_entry_present(conn, entry_id, invoice_id))) return {};
  const auto method = find_payment_method(in.payment_method);
  PostingInput posting;
  posting.event = PostingEvent::Sale;
  // A stored sale whose method the table does not hold (an older build's)
  // stays on the receivables, as it was posted then.
  posting.money_account = std::string(method ? method->journal_account : kReceivablesAccount);
  posting.net = in.net;
  posting.taxable = taxable;
  posting.vat = in.vat;
  posting.reference = in.invoice_no;
  JournalEntry entry;
  entry.id = entry_id;
  entry.date = in.date;
  entry.reference_id = invoice_id;
  entry.description = in.entry_description;
  (void)TRY(post_event(conn, posting, std::move(entry), now));
  return {};
}

}  // namespace pelvaro::ledger
