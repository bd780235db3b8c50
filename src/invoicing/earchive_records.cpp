#include "invoicing/earchive_records.hpp"

#include <algorithm>
#include <limits>

#include "db/try.hpp"
#include "queries/runner.hpp"

namespace pelvaro::invoicing {
namespace {

#define PELVARO_EARCHIVE_COLUMNS                                                                          \
  "SELECT id, sale_id, invoice_uuid, invoice_no, customer_title, customer_tax_id, total_payable, total_vat, " \
  "status, ubl_xml, signed_hash, qr_code_url, pdf_url, error_message, created_at, updated_at FROM earchive_invoices "
constexpr std::string_view kRecent = PELVARO_EARCHIVE_COLUMNS "ORDER BY created_at DESC LIMIT ?1";
constexpr std::string_view kByUuid = PELVARO_EARCHIVE_COLUMNS "WHERE invoice_uuid = ?1 LIMIT 1";
#undef PELVARO_EARCHIVE_COLUMNS

constexpr std::int64_t kDefaultListLimit = 20;

[[nodiscard]] db::DbResult<EArchiveInvoiceRecord> map_record(const queries::Row& r) {
  EArchiveInvoiceRecord e;
  e.id = TRY(r.text(0));
  e.sale_id = TRY(r.text(1));
  e.invoice_uuid = TRY(r.text(2));
  e.invoice_no = TRY(r.text(3));
  e.customer_title = TRY(r.text(4));
  e.customer_tax_id = TRY(r.text(5));
  e.total_payable = TRY(r.integer(6));
  e.total_vat = TRY(r.integer(7));
  e.status = TRY(r.text(8));
  e.ubl_xml = TRY(r.text(9));
  e.signed_hash = TRY(r.opt_text(10));
  e.qr_code_url = TRY(r.opt_text(11));
  e.pdf_url = TRY(r.opt_text(12));
  e.error_message = TRY(r.opt_text(13));
  e.created_at = TRY(r.integer(14));
  e.updated_at = TRY(r.integer(15));
  return e;
}

}  // namespace

[[nodiscard]] db::DbResult<std::vector<EArchiveInvoiceRecord>> list_recent_earchive_invoices(db::Connection& conn,
                                                                             std::int64_t limit) {
  return queries::query_list(conn, kRecent, map_record, limit);
}

[[nodiscard]] db::DbResult<std::optional<EArchiveInvoiceRecord>> find_earchive_invoice_by_uuid(db::Connection& conn,
                                                                               const std::string& uuid) {
  return queries::or_absent(queries::query_row(conn, kByUuid, map_record, uuid));
}

[[nodiscard]] db::DbResult<std::vector<EArchiveInvoiceRecord>> list_earchive_invoices(const db::DbState& db,
                                                                      std::optional<std::uint64_t> limit) {
  // No upper bound: a limit beyond what SQLite's integer holds means all rows.
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const std::int64_t n = limit ? static_cast<std::int64_t>(std::min(*limit, kMax)) : kDefaultListLimit;
  return queries::pooled(db, [n](db::Connection& c) { return list_recent_earchive_invoices(c, n); });
}

[[nodiscard]] db::DbResult<std::optional<EArchiveInvoiceRecord>> get_earchive_invoice(const db::DbState& db,
                                                                      const std::string& uuid) {
  return queries::pooled(db, [&uuid](db::Connection& c) { return find_earchive_invoice_by_uuid(c, uuid); });
}

}  // namespace pelvaro::invoicing
