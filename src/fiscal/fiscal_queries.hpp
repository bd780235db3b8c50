#pragma once
// The single-row lookups and the open-day reads of the fiscal code. Each runs
// on the connection its caller holds (the writer's inside a job, or a pooled
// read connection), prepares its statement afresh and never begins, commits
// or rolls back a transaction itself.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "json/types/invoice_types.hpp"
#include "queries/sale_rows.hpp"

namespace pelvaro::fiscal {

// Raises (or creates at 1) the counter under key and answers its new value,
// in one statement. Used for invoice and Z counters alike.
[[nodiscard]] db::DbResult<std::int64_t> counter_upsert(db::Connection& conn, std::string_view key, std::string_view register_code,
                                          std::int32_t fiscal_year, std::int64_t now);
// The last issued value under key; "Query returned no rows" for a new key.
[[nodiscard]] db::DbResult<std::int64_t> invoice_counter_peek(db::Connection& conn, std::string_view key);

// The completed sales that no Z report holds yet, of this register or of no
// register, by created_at then id.
[[nodiscard]] db::DbResult<std::vector<SaleRecord>> open_sales(db::Connection& conn, std::string_view register_code);
// The lines of those sales summed per VAT rate, ascending.
[[nodiscard]] db::DbResult<std::vector<VatRateBreakdown>> open_day_vat_breakdown(db::Connection& conn,
                                                                   std::string_view register_code);

// "%" and the rate divided by 100 (toward zero): 1000 gives "%10", 150 "%1".
std::string vat_rate_label(std::int64_t rate_bp);

}  // namespace pelvaro::fiscal
