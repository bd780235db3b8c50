/*
 * Wraps each fiscal query in queries::pooled, which supplies the connection the lambda runs on.
 * Nothing here interprets arguments or results, so defaults and normalisation belong to the
 * callers and the wrapped queries.
 */
#include "fiscal/fiscal_reads.hpp"

#include "fiscal/end_of_day.hpp"
#include "fiscal/invoice_sequencer.hpp"
#include "fiscal/z_report_store.hpp"
#include "queries/runner.hpp"

namespace pelvaro::fiscal {

db::DbResult<std::string> pooled_invoice_sequence_peek(const db::DbState& db, const std::string& register_code,
                                                       std::optional<std::int32_t> year) {
  // The return type is spelled out because peek_invoice_sequence gives a plain string, which must
  // become a DbResult like the pool's own failures.
  return queries::pooled(db, [&](db::Connection& c) -> db::DbResult<std::string> {
    return peek_invoice_sequence(c, register_code, year);
  });
}

db::DbResult<ZReportRecord> pooled_open_day_summary(const db::DbState& db, const std::string& register_code) {
  // open_day_summary opens and ends its own read transaction on the leased connection, so none is
  // started here.
  return queries::pooled(db, [&](db::Connection& c) { return open_day_summary(c, register_code); });
}

db::DbResult<std::vector<ZReportRecord>> pooled_z_report_list(const db::DbState& db,
                                                              const std::optional<std::string>& register_code,
                                                              std::optional<std::int64_t> limit) {
  return queries::pooled(db, [&](db::Connection& c) { return query_z_reports(c, register_code, limit); });
}

db::DbResult<std::optional<ZReportRecord>> pooled_z_report(const db::DbState& db, const std::string& id) {
  return queries::pooled(db, [&](db::Connection& c) { return query_z_report_by_id(c, id); });
}

}  // namespace pelvaro::fiscal
