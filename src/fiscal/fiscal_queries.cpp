/*
 * Holds the SQL behind the fiscal counters and the open day, and maps result rows to values. The
 * sales list and the VAT breakdown share one WHERE text, so they select the same sales as long as
 * the caller runs both in one transaction. Parameters are bound in the order given, and a sale
 * leaves both results once its z_report_id is set.
 */
#include "fiscal/fiscal_queries.hpp"

#include <fmt/format.h>

#include "db/try.hpp"
#include "platform/money_text.hpp"
#include "queries/runner.hpp"
#include "queries/sale_rows.hpp"

namespace pelvaro::fiscal {
namespace {

using queries::Row;

// A new key is inserted with 1; an existing one goes from, say, 5 to 6, and RETURNING hands back
// that value without a second read that could see another change. On conflict only the sequence
// and updated_at change, so register_code and fiscal_year stay as first inserted.
constexpr std::string_view kCounterUpsert =
    "INSERT INTO fiscal_counters (counter_key, register_code, fiscal_year, last_sequence, updated_at)\n"
    "VALUES (?1, ?2, ?3, 1, ?4)\n"
    "ON CONFLICT(counter_key) DO UPDATE SET\n"
    "last_sequence = fiscal_counters.last_sequence + 1,\n"
    "updated_at = ?4\n"
    "RETURNING last_sequence;";

// The three conditions that put a sale into a register's open day.
#define PELVARO_OPEN_DAY_WHERE                                  \
  "WHERE s.status = 'COMPLETED' AND s.z_report_id IS NULL\n"    \
  "  AND (s.register_code = ?1 OR s.register_code IS NULL)\n"

// The id breaks ties between sales of the same second, which keeps the first and last receipt of a
// report stable. A sale with no register code matches whichever register asks, until a report
// holds it.
constexpr std::string_view kOpenSales =
    "SELECT s.id, s.receipt_no, s.total_gross, s.total_vat, s.total_discount, s.payment_method, s.created_at\n"
    "FROM sales s\n" PELVARO_OPEN_DAY_WHERE
    "ORDER BY s.created_at ASC, s.id ASC";

// Line totals include VAT: a line of 1100 with 100 VAT adds 1000 taxable, 100 VAT and 1100 gross
// to its rate.
constexpr std::string_view kOpenDayBreakdown =
    "SELECT si.vat_rate,\n"
    "       COALESCE(SUM(si.line_total - si.vat_amount), 0),\n"
    "       COALESCE(SUM(si.vat_amount), 0),\n"
    "       COALESCE(SUM(si.line_total), 0)\n"
    "FROM sale_items si JOIN sales s ON s.id = si.sale_id\n" PELVARO_OPEN_DAY_WHERE
    "GROUP BY si.vat_rate\n"
    "ORDER BY si.vat_rate ASC";

#undef PELVARO_OPEN_DAY_WHERE

// Reads by position, so the indexes must follow the column order of kOpenDayBreakdown.
[[nodiscard]] db::DbResult<VatRateBreakdown> read_breakdown_row(const Row& r) {
  VatRateBreakdown b;
  b.vat_rate = TRY(r.integer(0));
  b.vat_rate_percent = vat_rate_label(b.vat_rate);
  b.taxable_amount = TRY(r.integer(1));
  b.vat_amount = TRY(r.integer(2));
  b.gross_amount = TRY(r.integer(3));
  return b;
}

}  // namespace

db::DbResult<std::int64_t> counter_upsert(db::Connection& conn, std::string_view key, std::string_view register_code,
                                          std::int32_t fiscal_year, std::int64_t now) {
  // The trailing arguments fill ?1 to ?4 in order; the year is widened to the 64-bit integer type
  // used for the other numbers.
  return queries::query_row(
      conn, kCounterUpsert, [](const Row& r) { return r.integer(0); }, key, register_code,
      static_cast<std::int64_t>(fiscal_year), now);
}

db::DbResult<std::int64_t> invoice_counter_peek(db::Connection& conn, std::string_view key) {
  return queries::query_row(
      conn, "SELECT last_sequence FROM fiscal_counters WHERE counter_key = ?1", [](const Row& r) { return r.integer(0); },
      key);
}

db::DbResult<std::vector<SaleRecord>> open_sales(db::Connection& conn, std::string_view register_code) {
  return queries::query_list(conn, kOpenSales, queries::read_sale_totals, register_code);
}

db::DbResult<std::vector<VatRateBreakdown>> open_day_vat_breakdown(db::Connection& conn,
                                                                   std::string_view register_code) {
  return queries::query_list(conn, kOpenDayBreakdown, read_breakdown_row, register_code);
}

std::string vat_rate_label(std::int64_t rate_bp) { return platform::rate_label(rate_bp); }

}  // namespace pelvaro::fiscal
