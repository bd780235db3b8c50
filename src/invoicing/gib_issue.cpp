#include "invoicing/gib_issue.hpp"

#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <vector>

#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "invoicing/account_buyer.hpp"
#include "invoicing/earchive_document.hpp"
#include "invoicing/earchive_records.hpp"
#include "invoicing/gib_number.hpp"
#include "invoicing/issued_documents.hpp"
#include "invoicing/seller_identity.hpp"
#include "invoicing/ubl_xml.hpp"
#include "ledger/document_number.hpp"
#include "platform/civil_time.hpp"
#include "platform/clock.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"
#include "queries/accounting_lookups.hpp"
#include "queries/columns.hpp"
#include "queries/runner.hpp"
#include "sales/retail_invoice.hpp"

namespace pelvaro::invoicing {
namespace {

constexpr std::string_view kInvoice =
    "SELECT invoice_type, invoice_no, account_id, issue_date, gross_total, discount_total, taxable_total, "
    "tax_total, net_total, gib_uuid FROM invoices WHERE id = ?1";
constexpr std::string_view kSaleMethod = "SELECT payment_method FROM sales WHERE id = ?1";
constexpr std::string_view kLines =
    "SELECT ii.id, COALESCE(ii.name_snapshot, p.name, 'Muhtelif Ürün') as name, "
    "COALESCE(ii.code_snapshot, p.code, 'URN-GEN') as code, ii.quantity, ii.unit_price, ii.tax_rate, "
    "ii.taxable_amount, ii.tax_amount, ii.total_amount "
    "FROM invoice_items ii LEFT JOIN products p ON ii.product_id = p.id WHERE ii.invoice_id = ?1 ORDER BY ii.rowid ASC";
constexpr std::string_view kMarkApproved =
    "UPDATE invoices SET gib_status = 'APPROVED', gib_uuid = ?1, invoice_no = ?2 WHERE id = ?3";
constexpr const char* kPurchaseRefused =
    "Alış faturası GİB e-Arşiv faturası olarak düzenlenemez: yalnızca satış faturaları GİB'e gönderilir. "
    "Tedarikçinin faturası olduğu gibi kaldı.";
constexpr const char* kNoLines = "Kalemi olmayan fatura e-Arşiv faturası olarak düzenlenemez.";
constexpr const char* kFutureDate = "Fatura tarihi bugünden sonra olamaz.";
constexpr const char* kBeforeLastOfSeries =
    "Fatura tarihi ({}) bu serinin son faturasının tarihinden önce olamaz: {} numaralı fatura {} tarihli. "
    "Faturayı bu tarihte ya da sonrasında düzenleyin.";
constexpr const char* kIssuedMessage =
    "GİB e-Arşiv faturası ve TDHP yevmiye kaydı başarıyla oluşturuldu ve onaylandı.";

struct InvoiceHeader {
  std::string invoice_type;
  std::string invoice_no;
  std::string account_id;
  std::int64_t issue_date = 0;
  std::int64_t gross_total = 0;
  std::int64_t discount_total = 0;
  std::int64_t taxable_total = 0;
  std::int64_t tax_total = 0;
  std::int64_t net_total = 0;
  std::optional<std::string> gib_uuid;
};

[[nodiscard]] db::DbResult<InvoiceHeader> map_header(const queries::Row& r) {
  using H = InvoiceHeader;
  return queries::read_columns(r, &H::invoice_type, &H::invoice_no, &H::account_id, &H::issue_date, &H::gross_total,
                                  &H::discount_total, &H::taxable_total, &H::tax_total, &H::net_total, &H::gib_uuid);
}

[[nodiscard]] db::DbResult<EArchiveLine> map_line(const queries::Row& r) {
  EArchiveLine l;
  (void)TRY(r.text(0));
  l.name = TRY(r.text(1));
  l.code = TRY(r.text(2));
  l.quantity = TRY(r.real(3));
  // Quantity × list price as the save rounds it; unknown when out of range.
  const double list = std::round(static_cast<double>(TRY(r.integer(4))) * l.quantity);
  l.list_total = std::isfinite(list) && list > 0 && list < 9.0e18 ? static_cast<std::int64_t>(list) : 0;
  l.vat_rate = TRY(r.integer(5));
  l.net_amount = TRY(r.integer(6));
  l.vat_amount = TRY(r.integer(7));
  l.total_amount = TRY(r.integer(8));
  return l;
}

// "31.12.2025" of "2025-12-31".
std::string turkish_date(std::string_view iso) {
  if (iso.size() != 10) return std::string(iso);
  return fmt::format("{}.{}.{}", iso.substr(8, 2), iso.substr(5, 2), iso.substr(0, 4));
}

// The next number of the date's year, for an invoice dated neither after
// today nor before the series' last invoice, so that numbers and dates run
// the same way.
[[nodiscard]] db::DbResult<std::string> draw_number_for(db::Connection& conn, const std::string& date) {
  const std::string_view year = std::string_view(date).substr(0, 4);
  if (const auto last = TRY(last_issued_of_series(conn, year))) {
    const std::string last_date = sale_issue_moment(last->issue_date).date;
    if (date < last_date)
      return std::unexpected(db::DbError::validation(
          fmt::format(kBeforeLastOfSeries, turkish_date(date), last->invoice_no, turkish_date(last_date))));
  }
  return draw_gib_number(conn, year);
}

// What the buyer paid with: a sale's method for the retail invoice of a
// sale; a back-office invoice is on the buyer's current account.
[[nodiscard]] db::DbResult<std::string> payment_method_of(db::Connection& conn,
                                                          const std::optional<EArchiveInvoiceRecord>& record) {
  if (record)
    if (auto method = TRY(queries::or_absent(queries::query_row(conn, kSaleMethod, queries::text_column, record->sale_id))))
      return std::move(*method);
  return std::string("VERESIYE");
}

}  // namespace

[[nodiscard]] db::DbResult<GibInvoiceIssueResult> issue_gib_invoice_with_journal(db::Connection& conn,
                                                                 const std::string& invoice_id) {
  auto tx = TRY(db::Transaction::begin(conn));

  const auto header = TRY(queries::or_not_found(queries::query_row(conn, kInvoice, map_header, invoice_id),
                                                fmt::format("Fatura bulunamadı: {}", invoice_id)));
  // Only the shop's own sales go to GİB; a supplier's invoice stays as it is.
  if (header.invoice_type != "SALE") return std::unexpected(db::DbError::validation(kPurchaseRefused));
  const auto found = TRY(find_buyer_account(conn, header.account_id));
  if (!found) return std::unexpected(db::DbError::not_found(queries::unknown_account_text(header.account_id)));
  const BuyerAccount& account = *found;

  const std::string uuid = choose_gib_uuid(header.gib_uuid);
  // The retail invoice of a sale (written at the till or by past-sales
  // invoicing) is the sale's e-Archive invoice, under the same UUID: it keeps
  // that invoice's number, and that invoice's document is its document. A
  // back-office invoice issued before keeps the document it was issued with.
  const auto record = TRY(find_earchive_invoice_by_uuid(conn, uuid));
  const auto kept = record ? std::nullopt : TRY(find_issued_document(conn, invoice_id));

  GibInvoiceIssueResult result;
  result.invoice_id = invoice_id;
  result.gib_uuid = uuid;
  result.gib_status = "APPROVED";
  std::string number;
  std::string seller_tax_number;
  if (kept) {
    number = header.invoice_no;  // the number it was issued under
    result.ubl_xml = *kept;
    seller_tax_number = supplier_tax_number_of(*kept);
  } else {
    EArchiveDocument doc;
    doc.lines = TRY(queries::query_list(conn, kLines, map_line, invoice_id));
    if (doc.lines.empty()) return std::unexpected(db::DbError::validation(kNoLines));
    for (std::size_t i = 0; i < doc.lines.size(); ++i) doc.lines[i].line_no = i + 1;
    settle_lines(doc, header.net_total);
    doc.seller = TRY(configured_seller_party(conn));

    // The invoice's own date, and the time of day it is issued at (a sale's
    // retail invoice: the sale's).
    const IssueMoment moment = sale_issue_moment(header.issue_date);
    const std::string& date = moment.date;
    if (date > platform::local_date_text(platform::unix_now()))
      return std::unexpected(db::DbError::validation(kFutureDate));
    number = record                                       ? record->invoice_no
             : has_earchive_number_form(header.invoice_no) ? header.invoice_no
                                                          : TRY(draw_number_for(conn, date));

    doc.invoice_uuid = uuid;
    doc.invoice_no = number;
    doc.issue_date = date;
    doc.issue_time = record ? moment.time : sale_issue_moment(platform::unix_now()).time;
    doc.profile = std::string(kEArchiveProfile);
    doc.invoice_type = std::string(kEArchiveInvoiceType);
    doc.currency = std::string(kEArchiveCurrency);
    doc.buyer = buyer_party_of_account(account);
    doc.payment_method = TRY(payment_method_of(conn, record));
    doc.notes = earchive_notes();
    doc.total_gross = header.gross_total;
    doc.total_discount = header.discount_total;

    const std::int64_t now = platform::unix_now();
    if (record && holds_document(record->ubl_xml)) {
      result.ubl_xml = record->ubl_xml;
    } else {
      result.ubl_xml = build_ubl_tr_invoice_xml(doc);
      if (record) {
        TRY_VOID(store_earchive_document(conn, doc, result.ubl_xml, now));
      } else {
        TRY_VOID(keep_issued_document(conn, invoice_id, result.ubl_xml, now));
      }
    }
    seller_tax_number = doc.seller.tax_number;
  }
  result.invoice_no = number;
  sales::VerificationSettings verification;
  verification.seller_tax_number = seller_tax_number;
  result.qr_code_url = sales::verification_url(verification, number, uuid);
  result.message = kIssuedMessage;

  TRY_VOID(db::execute(conn, kMarkApproved, uuid, number, invoice_id));
  // Issuing renumbers the invoice: the texts written under its old number
  // (the save's account line and journal entry) take the new one.
  TRY_VOID(ledger::carry_document_number(conn, invoice_id, header.invoice_no, number));

  // Once only: an entry that already refers to the invoice (its save's, or
  // an earlier issue's) is the one answered.
  if (!TRY(journal_entry_exists_for_reference(conn, invoice_id))) {
    GibPostingInput posting{invoice_id,           number,           account.name,        header.issue_date,
                            header.taxable_total, header.tax_total, header.net_total};
    TRY_VOID(post_gib_invoice_entry(conn, posting));
  }
  result.journal_entry = TRY(find_journal_entry_by_reference(conn, invoice_id));

  TRY_VOID(db::commit_transaction(tx));
  return result;
}

[[nodiscard]] db::DbResult<GibInvoiceIssueResult> erp_issue_gib_invoice(const db::DbState& db, const std::string& invoice_id) {
  return db.write([invoice_id](db::Connection& c) { return issue_gib_invoice_with_journal(c, invoice_id); });
}

}  // namespace pelvaro::invoicing
