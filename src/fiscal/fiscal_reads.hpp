#pragma once
// The pooled reads of the fiscal commands: each leases a read connection
// (DbError::Pool when none comes within the pool's time-out), runs one fiscal
// query on it with the arguments unchanged, and gives the connection back.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/db_state.hpp"
#include "json/types/invoice_types.hpp"

namespace pelvaro::fiscal {

[[nodiscard]] db::DbResult<std::string> pooled_invoice_sequence_peek(const db::DbState& db, const std::string& register_code,
                                                       std::optional<std::int32_t> year);
[[nodiscard]] db::DbResult<ZReportRecord> pooled_open_day_summary(const db::DbState& db, const std::string& register_code);
[[nodiscard]] db::DbResult<std::vector<ZReportRecord>> pooled_z_report_list(const db::DbState& db,
                                                              const std::optional<std::string>& register_code,
                                                              std::optional<std::int64_t> limit);
[[nodiscard]] db::DbResult<std::optional<ZReportRecord>> pooled_z_report(const db::DbState& db, const std::string& id);

}  // namespace pelvaro::fiscal
