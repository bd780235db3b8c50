/*
 * Writes closed-day reports to z_reports and reads them back. insert_z_report binds a record to
 * one INSERT, while both queries share a SELECT column list and pass their rows through
 * read_z_report, which relies on that column order. The bank total is not stored: it is worked out
 * again for each row read. Database errors go back to the caller, except that a lookup by id turns
 * "no rows" into an empty optional.
 */
#include "fiscal/z_report_store.hpp"

#include "db/try.hpp"
#include "fiscal/invoice_sequencer.hpp"
#include "queries/runner.hpp"

namespace pelvaro::fiscal {
namespace {

using queries::Row;

// read_z_report fetches by index, from 0 for id to 19 for created_at, so a column added, dropped
// or moved here needs the same change there.
#define PELVARO_Z_COLUMNS                                                                              \
  "SELECT id, z_no, register_code, fiscal_date, start_time, end_time, first_receipt_no,\n"             \
  "       last_receipt_no, receipt_count, total_cash, total_card, total_veresiye, total_gross,\n"      \
  "       total_discount, total_net, total_vat, vat_breakdown_json, status, escpos_receipt, created_at\n" \
  "FROM z_reports\n"

constexpr std::string_view kListAll = PELVARO_Z_COLUMNS "ORDER BY z_no DESC\nLIMIT ?1";
constexpr std::string_view kListRegister = PELVARO_Z_COLUMNS "WHERE register_code = ?1\nORDER BY z_no DESC\nLIMIT ?2";
constexpr std::string_view kById = PELVARO_Z_COLUMNS "WHERE id = ?1";

#undef PELVARO_Z_COLUMNS

// The status is a literal, so 19 bound values fill 20 columns and ?18 is the receipt, not the
// status.
constexpr std::string_view kInsert =
    "INSERT INTO z_reports (id, z_no, register_code, fiscal_date, start_time, end_time, first_receipt_no,\n"
    "    last_receipt_no, receipt_count, total_cash, total_card, total_veresiye, total_gross, total_discount,\n"
    "    total_net, total_vat, vat_breakdown_json, status, escpos_receipt, created_at)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, 'CLOSED', ?18, ?19)";

// Columns by position in the table's order. The breakdown column must hold
// text; text that is not a breakdown list reads as an empty one.
[[nodiscard]] db::DbResult<ZReportRecord> read_z_report(const Row& r) {
  ZReportRecord z;
  const std::string breakdown = TRY(r.text(16));
  z.vat_breakdown = vat_breakdown_from_json(breakdown);
  z.id = TRY(r.text(0));
  z.z_no = TRY(r.integer(1));
  z.register_code = TRY(r.text(2));
  z.fiscal_date = TRY(r.text(3));
  z.start_time = TRY(r.integer(4));
  z.end_time = TRY(r.integer(5));
  z.first_receipt_no = TRY(r.text(6));
  z.last_receipt_no = TRY(r.text(7));
  z.receipt_count = TRY(r.integer(8));
  z.total_cash = TRY(r.integer(9));
  z.total_card = TRY(r.integer(10));
  z.total_veresiye = TRY(r.integer(11));
  z.total_gross = TRY(r.integer(12));
  z.total_discount = TRY(r.integer(13));
  z.total_net = TRY(r.integer(14));
  z.total_vat = TRY(r.integer(15));
  z.status = TRY(r.text(17));
  z.escpos_receipt = TRY(r.text(18));
  z.created_at = TRY(r.integer(19));
  // Not a column of its own: the part of the net no other class holds.
  std::int64_t bank = 0;
  // Net 1000 with cash 300, card 500 and veresiye 100 leaves 100 for bank. If a subtraction
  // overflows, the bank total becomes 0 and the row still loads.
  if (__builtin_sub_overflow(z.total_net, z.total_cash, &bank) || __builtin_sub_overflow(bank, z.total_card, &bank) ||
      __builtin_sub_overflow(bank, z.total_veresiye, &bank))
    bank = 0;
  z.total_bank = bank;
  return z;
}

}  // namespace

db::DbResult<void> insert_z_report(db::Connection& conn, const ZReportRecord& z, std::string_view vat_breakdown_json) {
  auto st = TRY(queries::prepare_one(conn, kInsert));
  // The order must follow ?1 to ?19. The breakdown comes from the separate JSON argument; the
  // record's own vat_breakdown, total_bank and status are not written.
  TRY_VOID(st.bind_all(z.id, z.z_no, z.register_code, z.fiscal_date, z.start_time, z.end_time, z.first_receipt_no,
                       z.last_receipt_no, z.receipt_count, z.total_cash, z.total_card, z.total_veresiye, z.total_gross,
                       z.total_discount, z.total_net, z.total_vat, vat_breakdown_json, z.escpos_receipt, z.created_at));
  return st.run();
}

db::DbResult<std::vector<ZReportRecord>> query_z_reports(db::Connection& conn,
                                                         const std::optional<std::string>& register_code,
                                                         std::optional<std::int64_t> limit) {
  const std::int64_t n = limit.value_or(kDefaultZReportListLimit);
  // With a register, the register is ?1 and the limit ?2; without one, the limit is ?1.
  if (register_code) {
    return queries::query_list(conn, kListRegister, read_z_report, normalize_register_code(*register_code), n);
  }
  return queries::query_list(conn, kListAll, read_z_report, n);
}

db::DbResult<std::optional<ZReportRecord>> query_z_report_by_id(db::Connection& conn, std::string_view id) {
  auto z = queries::query_row(conn, kById, read_z_report, id);
  if (!z) {
    if (z.error().is_no_rows()) return std::optional<ZReportRecord>{};
    return std::unexpected(std::move(z).error());
  }
  return std::optional<ZReportRecord>(std::move(*z));
}

}  // namespace pelvaro::fiscal
