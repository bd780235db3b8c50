#include "invoicing/earchive_issue.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <exception>
#include <utility>

#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "invoicing/account_buyer.hpp"
#include "invoicing/document_digest.hpp"
#include "invoicing/earchive_records.hpp"
#include "invoicing/seller_identity.hpp"
#include "invoicing/ubl_xml.hpp"
#include "json/json.hpp"
#include "ledger/sale_earchive_row.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"
#include "queries/columns.hpp"
#include "queries/invoicing_lookups.hpp"
#include "queries/runner.hpp"
#include "queries/sale_rows.hpp"
#include "sync/outbox_repository.hpp"

namespace pelvaro::invoicing {
namespace {

constexpr std::string_view kSale =
    "SELECT id, receipt_no, total_gross, total_vat, total_discount, payment_method, created_at, account_id "
    "FROM sales WHERE id = ?1 LIMIT 1";
constexpr std::string_view kSaleItems =
    "SELECT id, variant_id, barcode, item_name, quantity, unit_price, vat_rate, vat_amount, line_total "
    "FROM sale_items WHERE sale_id = ?1";
constexpr const char* kAlreadyApprovedMessage = "Bu satışın GİB onaylı e-Arşiv faturası zaten düzenlenmiş.";
constexpr const char* kAlreadySubmittedMessage =
    "Bu satışın e-Arşiv faturası entegratöre zaten gönderildi, onayı bekleniyor.";
constexpr const char* kApprovedMessage = "e-Arşiv Faturası GİB onaylı olarak başarıyla düzenlendi.";
constexpr const char* kQueuedMessage =
    "Ağ kesintisi nedeniyle fatura kuyruğa alındı. İnternet bağlandığında otomatik imzalanacak. (Hata: {})";
constexpr const char* kStillQueuedMessage =
    "Bu satışın e-Arşiv faturası zaten kuyrukta; entegratöre yine ulaşılamadı. (Hata: {})";

[[nodiscard]] db::DbResult<SaleRecord> map_sale(const queries::Row& r) {
  SaleRecord s = TRY(queries::read_sale_totals(r));
  TRY_VOID(queries::read_columns_into(r, 7, s, &SaleRecord::account_id));
  return s;
}

[[nodiscard]] db::DbResult<SaleItemRecord> map_item(const queries::Row& r) {
  using I = SaleItemRecord;
  return queries::read_columns(r, &I::id, &I::variant_id, &I::barcode, &I::item_name, &I::quantity, &I::unit_price,
                               &I::vat_rate, &I::vat_amount, &I::line_total);
}

struct IssuedRow {
  std::string invoice_uuid;
  std::string invoice_no;
  std::string status;
  std::optional<std::string> pdf_url, qr_code_url, signed_hash;
};

// The answer of an invoice of the sale: a new one or the one it had.
EArchiveIssueResult issued_result(const IssuedRow& row, std::string message) {
  EArchiveIssueResult r;
  r.success = true;
  r.invoice_uuid = row.invoice_uuid;
  r.invoice_no = row.invoice_no;
  r.status = row.status;
  r.pdf_url = row.pdf_url;
  r.qr_code_url = row.qr_code_url;
  r.signed_hash = row.signed_hash;
  r.message = std::move(message);
  r.queued_in_outbox = row.status == "QUEUED";
  return r;
}

IssuedRow issued_row(const EArchiveInvoiceRecord& record) {
  return {record.invoice_uuid, record.invoice_no, record.status, record.pdf_url, record.qr_code_url,
          record.signed_hash};
}

// Everything the issue knows before it asks the integrator.
struct PreparedIssue {
  std::optional<EArchiveIssueResult> existing;     // the sale's invoice, answered as it is
  std::optional<EArchiveInvoiceRecord> queued;     // the sale's queued invoice, sent again
  std::int64_t now = 0;
  std::string sale_id;
  std::string row_id;
  std::string digest;
  IntegratorInvoiceRequest request;
};

// The request of a queued invoice: its stored document with its buyer and
// totals, and the e-mail its queued event carries (the row keeps none).
[[nodiscard]] db::DbResult<IntegratorInvoiceRequest> queued_request(db::Connection& conn,
                                                                    const EArchiveInvoiceRecord& record) {
  IntegratorInvoiceRequest request;
  request.invoice_uuid = record.invoice_uuid;
  request.invoice_no = record.invoice_no;
  request.ubl_xml = record.ubl_xml;
  request.customer_title = record.customer_title;
  request.customer_tax_id = record.customer_tax_id;
  request.total_gross = record.total_payable;
  request.total_vat = record.total_vat;
  if (auto event = TRY(sync::find_outbox_event(conn, "EARSIV:" + record.invoice_no))) {
    auto queued = json::read_straight<IntegratorInvoiceRequest>(event->payload);
    if (queued && queued->invoice_uuid == record.invoice_uuid) request.customer_email = std::move(queued->customer_email);
  }
  return request;
}

[[nodiscard]] db::DbResult<PreparedIssue> prepare_issue(db::Connection& conn, const std::string& sale_id,
                                          const std::string& invoice_no, std::optional<EArchiveBuyerParty> buyer,
                                          std::optional<EArchiveSellerParty> seller) {
  PreparedIssue p;
  p.now = platform::unix_now();
  const auto sale = TRY(load_sale_record(conn, sale_id));
  if (!sale) return std::unexpected(db::DbError::not_found(fmt::format("Satış bulunamadı: {}", sale_id)));
  p.sale_id = sale->id;
  // A sale on a current account is that account's, unless a buyer is named.
  if (!buyer && sale->account_id && !platform::is_blank(*sale->account_id)) {
    if (auto account = TRY(find_buyer_account(conn, *sale->account_id))) buyer = buyer_party_of_account(*account);
  }

  // One e-Archive invoice per sale: a second issue answers the first, under
  // its number and UUID, whatever number and buyer it names. The sale's own
  // retail invoice is stored at the sale without its document; it gets it
  // here, for the buyer asked for. A queued invoice is sent again, the same
  // document, and approved in its own row.
  if (auto standing = TRY(find_earchive_invoice_of_sale(conn, sale->id))) {
    if (!holds_document(standing->ubl_xml)) {
      auto doc = TRY(build_earchive_document(*sale, standing->invoice_no, std::move(buyer),
                                             seller ? std::move(*seller) : TRY(configured_seller_party(conn))));
      doc.invoice_uuid = standing->invoice_uuid;
      TRY_VOID(store_earchive_document(conn, doc, build_ubl_tr_invoice_xml(doc), p.now));
      if (auto stored = TRY(find_earchive_invoice_by_uuid(conn, doc.invoice_uuid))) standing = std::move(stored);
    }
    if (standing->status == "QUEUED") {
      p.row_id = standing->id;
      p.request = TRY(queued_request(conn, *standing));
      p.queued = std::move(standing);
    } else {
      p.existing = issued_result(issued_row(*standing), standing->status == "APPROVED" ? kAlreadyApprovedMessage
                                                                                        : kAlreadySubmittedMessage);
    }
    return p;
  }

  const EArchiveDocument doc = TRY(build_earchive_document(
      *sale, invoice_no, std::move(buyer), seller ? std::move(*seller) : TRY(configured_seller_party(conn))));

  // An invoice the integrator has accepted must also be storable here: a
  // number already held by another e-Archive invoice is refused first, with
  // the error the insert would give.
  if (TRY(queries::earchive_number_taken(conn, doc.invoice_no)))
    return std::unexpected(
        db::DbError::sqlite("UNIQUE constraint failed: earchive_invoices.invoice_no", SQLITE_CONSTRAINT_UNIQUE));

  p.request.ubl_xml = build_ubl_tr_invoice_xml(doc);
  p.digest = sha256_lower_hex(p.request.ubl_xml);
  p.row_id = "einv-" + doc.invoice_uuid;
  p.request.invoice_uuid = doc.invoice_uuid;
  p.request.invoice_no = doc.invoice_no;
  p.request.customer_title = doc.buyer.name;
  p.request.customer_tax_id = doc.buyer.tax_id;
  p.request.customer_email = doc.buyer.email;
  p.request.total_gross = payable_total(doc);
  p.request.total_vat = doc.total_vat;
  return p;
}

// The row the issue leaves, from what was sent.
ledger::IssuedEArchiveRow issued_row_of(const PreparedIssue& p) {
  const IntegratorInvoiceRequest& q = p.request;
  return {p.row_id, p.sale_id, q.invoice_uuid, q.invoice_no, q.customer_title, q.customer_tax_id,
          q.total_gross, q.total_vat, q.ubl_xml, p.now};
}

// The row of the invoice sent, new or the queued one.
[[nodiscard]] db::DbResult<EArchiveIssueResult> store_approved(db::Connection& conn, const PreparedIssue& p,
                                                 const IntegratorResponse& response) {
  const IntegratorInvoiceRequest& q = p.request;
  // One statement, committed on its own.
  TRY_VOID(ledger::store_approved_earchive_row(conn, issued_row_of(p), response.signed_hash, response.qr_code_url,
                                               response.pdf_url));
  return issued_result({q.invoice_uuid, q.invoice_no, "APPROVED", response.pdf_url, response.qr_code_url,
                        response.signed_hash},
                       kApprovedMessage);
}

[[nodiscard]] db::DbResult<EArchiveIssueResult> store_queued(db::Connection& conn, const PreparedIssue& p,
                                               const db::DbError& failure) {
  const IntegratorInvoiceRequest& q = p.request;
  const std::string error_text = failure.display();
  auto tx = TRY(db::Transaction::begin(conn));
  TRY_VOID(ledger::store_queued_earchive_row(conn, issued_row_of(p), p.digest, error_text));
  OutboxEvent event;
  event.event_id = "evt-" + platform::uuid_v4();
  event.idempotency_key = "EARSIV:" + q.invoice_no;
  event.aggregate_type = "EARSIV_INVOICE";
  event.aggregate_id = q.invoice_uuid;
  event.payload = serialize_integrator_invoice_request(q);
  event.status = "PENDING";
  event.retry_count = 0;
  event.last_error = error_text;
  event.created_at = p.now;
  // An event already stored under the key or the id stays as it is.
  TRY(sync::insert_outbox_event(conn, event, sync::OutboxConflict::Ignore));
  TRY_VOID(db::commit_transaction(tx));

  return issued_result({q.invoice_uuid, q.invoice_no, "QUEUED", std::nullopt, std::nullopt, p.digest},
                       fmt::format(kQueuedMessage, error_text));
}

}  // namespace

[[nodiscard]] db::DbResult<std::optional<SaleRecord>> load_sale_record(db::Connection& conn, const std::string& sale_id) {
  auto sale = TRY(queries::or_absent(queries::query_row(conn, kSale, map_sale, sale_id)));
  if (!sale) return sale;
  sale->items = TRY(queries::query_list(conn, kSaleItems, map_item, sale->id));
  return sale;
}

std::optional<EArchiveBuyerParty> earchive_buyer_from_arguments(const std::optional<std::string>& title,
                                                                const std::optional<std::string>& tax_id,
                                                                const std::optional<std::string>& email) {
  if (!title) return std::nullopt;
  // Nothing beyond what was given: no address is known.
  EArchiveBuyerParty b = named_buyer_party(*title, tax_id.value_or(""), "");
  b.email = email;
  return b;
}

asio::awaitable<db::DbResult<EArchiveIssueResult>> issue_earchive_for_sale(
    db::Connection& conn, const IntegratorClient& client, std::string sale_id, std::string invoice_no,
    std::optional<EArchiveBuyerParty> buyer, std::optional<EArchiveSellerParty> seller) {
  auto prepared = prepare_issue(conn, sale_id, invoice_no, std::move(buyer), std::move(seller));
  if (!prepared) co_return std::unexpected(std::move(prepared).error());
  if (prepared->existing) co_return std::move(*prepared->existing);
  // The only wait of the flow; every failure of the integrator is an outage.
  auto response = co_await client.send_invoice(prepared->request);
  // A queued invoice that still cannot be sent stays as it is, its one
  // event still waiting in the outbox.
  if (!response && prepared->queued)
    co_return issued_result(issued_row(*prepared->queued),
                            fmt::format(kStillQueuedMessage, response.error().display()));
  if (!response) co_return store_queued(conn, *prepared, response.error());
  co_return store_approved(conn, *prepared, *response);
}

[[nodiscard]] db::DbResult<EArchiveIssueResult> run_earchive_issue(db::Connection& conn,
                                                   std::shared_ptr<const IntegratorClient> client,
                                                   std::string sale_id, std::string invoice_no,
                                                   std::optional<EArchiveBuyerParty> buyer) {
  std::optional<asio::io_context> runtime;
  try {
    runtime.emplace(1);
  } catch (const std::exception& e) {
    return std::unexpected(db::DbError::internal(e.what()));
  }
  std::optional<db::DbResult<EArchiveIssueResult>> outcome;
  std::exception_ptr thrown;
  asio::co_spawn(*runtime,
                 issue_earchive_for_sale(conn, *client, std::move(sale_id), std::move(invoice_no), std::move(buyer),
                                         std::nullopt),
                 [&](std::exception_ptr e, db::DbResult<EArchiveIssueResult> r) {
                   thrown = e;
                   if (!e) outcome.emplace(std::move(r));
                 });
  runtime->run();
  runtime.reset();
  // The writer job turns an escaped exception into an internal error and
  // rolls back whatever is still open.
  if (thrown) std::rethrow_exception(thrown);
  if (!outcome) return std::unexpected(db::DbError::internal("e-Arşiv işlemi tamamlanamadı"));
  return std::move(*outcome);
}

[[nodiscard]] db::DbResult<EArchiveIssueResult> send_earchive_invoice(const db::DbState& db, std::string sale_id,
                                                        std::string invoice_no,
                                                        std::optional<std::string> customer_title,
                                                        std::optional<std::string> customer_tax_id,
                                                        std::optional<std::string> customer_email,
                                                        std::optional<bool> simulate_offline) {
  auto buyer = earchive_buyer_from_arguments(customer_title, customer_tax_id, customer_email);
  std::shared_ptr<const IntegratorClient> client =
      std::make_shared<const MockIntegratorClient>(simulate_offline.value_or(false));
  return db.write([client, sale_id = std::move(sale_id), invoice_no = std::move(invoice_no),
                   buyer = std::move(buyer)](db::Connection& c) mutable {
    return run_earchive_issue(c, client, std::move(sale_id), std::move(invoice_no), std::move(buyer));
  });
}

}  // namespace pelvaro::invoicing
