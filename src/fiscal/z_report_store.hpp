#pragma once
// Stored Z reports: one row of z_reports per closed day, written once by the
// closing and read back as ZReportRecord.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "json/types/invoice_types.hpp"

namespace pelvaro::fiscal {

inline constexpr std::int64_t kDefaultZReportListLimit = 30;

// Inserts the closing's row; the status column is always "CLOSED".
[[nodiscard]] db::DbResult<void> insert_z_report(db::Connection& conn, const ZReportRecord& record,
                                   std::string_view vat_breakdown_json);

// Newest first (z_no descending), at most limit rows (30 when none; a
// negative limit means all); only the (normalised) register when one is given.
[[nodiscard]] db::DbResult<std::vector<ZReportRecord>> query_z_reports(db::Connection& conn,
                                                         const std::optional<std::string>& register_code,
                                                         std::optional<std::int64_t> limit);

// The report with that id, or none.
[[nodiscard]] db::DbResult<std::optional<ZReportRecord>> query_z_report_by_id(db::Connection& conn, std::string_view id);

}  // namespace pelvaro::fiscal
