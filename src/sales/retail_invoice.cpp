/*
 * Writes the documents of one sale under a savepoint, so that they can fail without taking the
 * sale with them. post_sale_documents first asks whether the sale is invoiced already, then opens
 * the savepoint and lets write_documents store the e-Archive row and the invoice. An empty answer
 * means written or already there, a text means failed and undone, and an error means the caller's
 * transaction must not go on.
 */
#include "sales/retail_invoice.hpp"

#include <fmt/format.h>

#include "db/execute.hpp"
#include "db/try.hpp"
#include "ledger/sale_earchive_row.hpp"
#include "platform/log.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"
#include "ledger/retail_invoice.hpp"
#include "sales/absorbed_failure.hpp"

namespace pelvaro::sales {
namespace {

// Every row of the documents; the first failure stops and is returned.
[[nodiscard]] db::DbResult<void> write_documents(db::Connection& conn, const SaleDocumentsInput& in) {
  const SaleRecord& sale = in.sale;
  TRY_VOID(ledger::ensure_retail_account(conn, in.now));

  const bool named_account = sale.account_id && !platform::is_blank(*sale.account_id);
  // One uuid serves the invoice, the e-Archive row and the verification link, so that all three
  // name the same document.
  const std::string invoice_uuid = platform::uuid_v4();
  ledger::RetailInvoice invoice;
  invoice.sale_id = sale.id;
  invoice.invoice_no = sale.receipt_no;
  invoice.account_id = named_account ? *sale.account_id : std::string();
  invoice.warehouse_id = in.warehouse_id;
  invoice.date = sale.created_at;
  invoice.gross = sale.total_gross;
  invoice.discount = sale.total_discount;
  invoice.vat = sale.total_vat;
  invoice.net = in.net_amount;
  invoice.uuid = invoice_uuid;
  invoice.payment_method = sale.payment_method;
  invoice.notes = "POS Kasa Satışı - Ödeme: " + sale.payment_method;
  invoice.entry_description = fmt::format("{} No'lu Perakende Satış Faturası ({})", sale.receipt_no, sale.payment_method);
  invoice.lines.reserve(sale.items.size());
  // Refs are matched to items by index, so they are used only if the counts agree; three items
  // with two refs pass nullopt for all three lines.
  const bool refs_read = in.item_refs.size() == sale.items.size();
  for (std::size_t i = 0; i < sale.items.size(); ++i) {
    const SaleItemRecord& item = sale.items[i];
    invoice.lines.push_back({item.variant_id, item.item_name, item.barcode, item.quantity, item.unit_price,
                             item.vat_rate, item.vat_amount, item.line_total,
                             refs_read ? std::optional(in.item_refs[i]) : std::nullopt});
  }

  // The e-Archive row before the entry, as the sale's documents always were.
  TRY_VOID(ledger::write_sale_earchive_row(conn, {sale.id, invoice_uuid, sale.receipt_no, in.net_amount, sale.total_vat,
                                                  verification_url(in.verification, sale.receipt_no, invoice_uuid),
                                                  sale.created_at}));
  return ledger::write_retail_invoice(conn, invoice, in.now);
}

}  // namespace

std::string percent_encode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  // The byte is unsigned so that the shift below gives an index from 0 to 15 even above 0x7F: "ş"
  // is C5 9F in UTF-8 and becomes %C5%9F.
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
  // Trailing slashes are cut because the format adds its own. The base is not encoded, since its
  // colon and slashes must stay as they are.
  std::string_view base = settings.page_base;
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return fmt::format("{}/fatura-dogrulama?vkn={}&no={}&ettn={}", base, percent_encode(settings.seller_tax_number),
                     percent_encode(invoice_no), percent_encode(invoice_uuid));
}

db::DbResult<std::optional<std::string>> post_sale_documents(db::Connection& conn, const SaleDocumentsInput& in) {
  static const auto log = platform::logger("pelvaro_pos::sales");
  using Kept = std::optional<std::string>;
  auto invoiced = ledger::sale_invoiced(conn, in.sale.id);
  if (!invoiced) {
    log->warn("Satış belgeleri yazılamadı ({}): {}", in.sale.receipt_no, invoiced.error().display());
    // No savepoint is open yet, so there is nothing to undo; the failure becomes a text only while
    // the sale's transaction is still open.
    TRY_VOID(still_in_transaction(conn, invoiced.error()));
    return Kept(invoiced.error().display());
  }
  if (*invoiced) return Kept{};

  if (auto begun = db::execute(conn, "SAVEPOINT sale_documents"); !begun) {
    log->warn("Satış belgeleri yazılamadı ({}): {}", in.sale.receipt_no, begun.error().display());
    TRY_VOID(still_in_transaction(conn, begun.error()));
    return Kept(begun.error().display());
  }
  auto written = write_documents(conn, in);
  if (written) {
    auto released = db::execute(conn, "RELEASE sale_documents");
    if (released) return Kept{};
    // A failed RELEASE is handled like a failed write: its error takes the place of the result and
    // the rows are rolled back below.
    written = std::move(released);
  }
  const db::DbError& failure = written.error();
  log->warn("Satış belgeleri yazılamadı, satış belgesiz kaydediliyor ({}): {}", in.sale.receipt_no,
            failure.display());
  // Must come before the rollback: if SQLite has ended the transaction, the savepoint is gone too
  // and ROLLBACK TO could only fail.
  TRY_VOID(still_in_transaction(conn, failure));
  // Undo every document row; if that is impossible the sale must not commit
  // with a half-written invoice.
  TRY_VOID(db::execute(conn, "ROLLBACK TO sale_documents"));
  // ROLLBACK TO undoes the rows but leaves the savepoint open, so it still has to be released.
  TRY_VOID(db::execute(conn, "RELEASE sale_documents"));
  return Kept(failure.display());
}

}  // namespace pelvaro::sales
