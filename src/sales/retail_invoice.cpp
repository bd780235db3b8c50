#include "sales/retail_invoice.hpp"

#include <fmt/format.h>

#include "db/execute.hpp"
#include "db/try.hpp"
#include "platform/log.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"
#include "queries/accounting_lookups.hpp"
#include "queries/catalog_lookups.hpp"
#include "queries/invoicing_lookups.hpp"
#include "sales/absorbed_failure.hpp"
#include "sales/vat_calculator.hpp"

namespace pelvaro::sales {
namespace {

constexpr std::string_view kRetailAccountId = "acc-retail-generic";
constexpr std::string_view kGenericProductId = "prod-generic";

// The product an invoice line points at: the item itself when it is a simple
// product, else the model of the variant when that model is a product, else
// the generic product (created on first use).
[[nodiscard]] db::DbResult<std::string> invoice_line_product(db::Connection& conn, const SaleItemRecord& item, std::int64_t now) {
  if (TRY(queries::product_exists(conn, item.variant_id))) return item.variant_id;
  if (auto model = TRY(queries::variant_model_product(conn, item.variant_id))) return std::move(*model);
  TRY_VOID(db::execute(conn,
                         "INSERT OR IGNORE INTO products (id, product_type, code, name, unit_id, vat_rate, "
                         "purchase_price, sale_price, is_active, created_at) "
                         "VALUES (?1, 'SIMPLE', 'URUN-GENERIC', 'Muhtelif / Tanımsız Ürün', 'unit-adet', ?2, 0, ?3, 1, ?4)",
                         kGenericProductId, item.vat_rate, item.unit_price, now));
  return std::string(kGenericProductId);
}

// Every row of the documents; the first failure stops and is returned.
[[nodiscard]] db::DbResult<void> write_documents(db::Connection& conn, const SaleDocumentsInput& in, const std::string& invoice_id) {
  const SaleRecord& sale = in.sale;
  TRY_VOID(db::execute(conn,
                         "INSERT OR IGNORE INTO accounts (id, account_type, code, name, tax_office, tax_number, "
                         "credit_limit, current_balance, is_active, created_at) "
                         "VALUES (?1, 'CUSTOMER', 'CAR-PERAKENDE', 'Perakende Müşteri (Nihai Tüketici)', "
                         "'Bireysel V.D.', '11111111111', 0, 0, 1, ?2)",
                         kRetailAccountId, in.now));

  const bool named_account = sale.account_id && !platform::is_blank(*sale.account_id);
  const std::string account_id = named_account ? *sale.account_id : std::string(kRetailAccountId);
  // Validation keeps 0 <= total_vat and 0 <= net: the difference cannot overflow.
  const std::int64_t taxable_total = in.net_amount - sale.total_vat;
  const std::string invoice_uuid = platform::uuid_v4();

  TRY_VOID(db::execute(
      conn,
      "INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, due_date, "
      "gross_total, discount_total, taxable_total, tax_total, net_total, status, gib_status, gib_uuid, notes, "
      "created_at) "
      "VALUES (?1, 'SALE', ?2, ?3, ?4, ?5, ?5, ?6, ?7, ?8, ?9, ?10, 'APPROVED', 'APPROVED', ?11, ?12, ?5)",
      invoice_id, sale.receipt_no, account_id, in.warehouse_id, sale.created_at, sale.total_gross,
      sale.total_discount, taxable_total, sale.total_vat, in.net_amount, invoice_uuid,
      "POS Kasa Satışı - Ödeme: " + sale.payment_method));

  // The lines add up to the invoice: a cart discount their totals do not
  // carry yet is spread over them as the e-Archive document spreads it.
  std::vector<std::int64_t> line_totals;
  line_totals.reserve(sale.items.size());
  for (const SaleItemRecord& item : sale.items) line_totals.push_back(item.line_total);
  const std::vector<std::int64_t> shares = discount_shares(line_totals, in.net_amount);
  for (std::size_t i = 0; i < sale.items.size(); ++i) {
    const SaleItemRecord& item = sale.items[i];
    const std::string product_id = TRY(invoice_line_product(conn, item, in.now));
    // 0 <= share <= line total; validation keeps the VAT at 0 or more.
    const std::int64_t line_total = item.line_total - shares[i];
    const std::int64_t line_taxable = line_total - item.vat_amount;
    TRY_VOID(db::execute(
        conn,
        "INSERT INTO invoice_items (id, invoice_id, product_id, variant_id, quantity, unit_price, discount_rate, "
        "tax_rate, taxable_amount, tax_amount, total_amount, name_snapshot, code_snapshot, barcode_snapshot) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
        fmt::format("INVL-{}-{}", sale.id, i), invoice_id, product_id, item.variant_id,
        static_cast<double>(item.quantity), item.unit_price, item.vat_rate, line_taxable, item.vat_amount,
        line_total, item.item_name, TRY(queries::sold_item_code(conn, item.variant_id)).value_or(item.variant_id),
        item.barcode));
  }

  TRY_VOID(db::execute(
      conn,
      "INSERT INTO earchive_invoices (id, sale_id, invoice_uuid, invoice_no, customer_title, customer_tax_id, "
      "total_payable, total_vat, status, ubl_xml, signed_hash, qr_code_url, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, 'Nihai Tüketici', '11111111111', ?5, ?6, 'APPROVED', ?7, NULL, ?8, ?9, ?9) "
      "ON CONFLICT (invoice_uuid) DO NOTHING",
      "einv-" + invoice_uuid, sale.id, invoice_uuid, sale.receipt_no, in.net_amount, sale.total_vat,
      std::string(),  // the document is written when the invoice is issued
      verification_url(in.verification, sale.receipt_no, invoice_uuid), sale.created_at));

  // The count cannot overflow: it is bounded by the table's row count.
  const std::int64_t n = TRY(queries::journal_entry_count(conn)) + 1;
  const std::string entry_id = "jrn-" + sale.id;
  TRY_VOID(db::execute(conn,
                         "INSERT INTO journal_entries (id, entry_no, date, doc_type, reference_id, description, "
                         "total_debit, total_credit, is_balanced, created_at) "
                         "VALUES (?1, ?2, ?3, 'SATIS', ?4, ?5, ?6, ?6, 1, ?7)",
                         entry_id, fmt::format("YEV-{}-{}", n, platform::uuid_prefix(6)), sale.created_at, invoice_id,
                         fmt::format("{} No'lu Perakende Satış Faturası ({})", sale.receipt_no, sale.payment_method),
                         in.net_amount, in.now));

  constexpr std::string_view kLine =
      "INSERT INTO journal_entry_lines (id, entry_id, account_code, account_name, debit, credit, description) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
  for (const SalePostingLine& l :
       sale_posting_lines(in.normalized_method, sale.receipt_no, in.net_amount, taxable_total, sale.total_vat)) {
    TRY_VOID(db::execute(conn, kLine, "jrnl-" + platform::uuid_v4(), entry_id, l.account_code, l.account_name, l.debit,
                         l.credit, l.description));
  }
  return {};
}

}  // namespace

std::vector<SalePostingLine> sale_posting_lines(std::string_view payment_method, std::string_view receipt_no,
                                                std::int64_t net, std::int64_t taxable, std::int64_t vat) {
  const std::string method = platform::normalize_kind(payment_method);
  SalePostingLine money{"120.01", "Alıcılar / Perakende Müşteri Hesabı", net, 0, fmt::format("Satış Tahsilatı: {}", receipt_no)};
  if (method == "CASH") {
    money.account_code = "100.01";
    money.account_name = "Merkez TL Nakit Kasa Hesabı";
  } else if (method == "CARD" || method == "POS" || method == "CREDIT_CARD") {
    money.account_code = "108.01";
    money.account_name = "Kredi Kartı POS Tahsilat Hesabı";
  } else if (method == "BANK" || method == "QR") {
    money.account_code = "102.01";
    money.account_name = "Bankalar / FAST Hesabı";
  }
  std::vector<SalePostingLine> lines;
  lines.push_back(std::move(money));
  lines.push_back({"600.01", "Yurtiçi Satışlar Gelir Hesabı", 0, taxable, fmt::format("Satış Hasılatı: {}", receipt_no)});
  if (vat != 0) lines.push_back({"391.01", "Hesaplanan KDV Hesabı", 0, vat, fmt::format("Satış KDV'si: {}", receipt_no)});
  return lines;
}

std::string percent_encode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string verification_url(const VerificationSettings& settings, std::string_view invoice_no,
                             std::string_view invoice_uuid) {
  std::string_view base = settings.page_base;
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return fmt::format("{}/fatura-dogrulama?vkn={}&no={}&ettn={}", base, percent_encode(settings.seller_tax_number),
                     percent_encode(invoice_no), percent_encode(invoice_uuid));
}

db::DbResult<void> post_sale_documents(db::Connection& conn, const SaleDocumentsInput& in) {
  static const auto log = platform::logger("pelvaro_pos::sales");
  const std::string invoice_id = "INV-" + in.sale.id;

  auto invoiced = queries::invoice_exists(conn, invoice_id, in.sale.receipt_no);
  if (!invoiced) {
    log->warn("Satış belgeleri yazılamadı ({}): {}", in.sale.receipt_no, invoiced.error().display());
    return still_in_transaction(conn, invoiced.error());
  }
  if (*invoiced) return {};

  if (auto begun = db::execute(conn, "SAVEPOINT sale_documents"); !begun) {
    log->warn("Satış belgeleri yazılamadı ({}): {}", in.sale.receipt_no, begun.error().display());
    return still_in_transaction(conn, begun.error());
  }
  auto written = write_documents(conn, in, invoice_id);
  if (written) {
    auto released = db::execute(conn, "RELEASE sale_documents");
    if (released) return {};
    written = std::move(released);
  }
  const db::DbError& failure = written.error();
  log->warn("Satış belgeleri yazılamadı, satış belgesiz kaydediliyor ({}): {}", in.sale.receipt_no,
            failure.display());
  TRY_VOID(still_in_transaction(conn, failure));
  // Undo every document row; if that is impossible the sale must not commit
  // with a half-written invoice.
  TRY_VOID(db::execute(conn, "ROLLBACK TO sale_documents"));
  TRY_VOID(db::execute(conn, "RELEASE sale_documents"));
  return {};
}

}  // namespace pelvaro::sales
