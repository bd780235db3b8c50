#pragma once
// Register codes and the fiscal counters: per register and year the running
// invoice/receipt number ("K012026000000001": register, year, nine-digit
// sequence), and per register the Z report number that never restarts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"
#include "db/db_state.hpp"

namespace pelvaro::fiscal {

inline constexpr std::string_view kDefaultRegisterCode = "K01";

// Keeps the first three ASCII letters or digits, upper-cased, left-padded
// with "0" to three characters; "K01" when none is kept.
std::string normalize_register_code(std::string_view raw);

// The shop's calendar year now (platform/civil_time): the year a receipt
// number is taken in when the caller names none.
std::int32_t current_fiscal_year();

// "K01-2026"
std::string invoice_counter_key(std::string_view register_code, std::int32_t year);
// "K01-Z"
std::string z_counter_key(std::string_view register_code);
// Register code, year, and the sequence zero-filled to nine digits.
std::string format_invoice_number(std::string_view register_code, std::int32_t year, std::int64_t sequence);

// Takes the next invoice number in its own transaction on the writer's
// connection. A number that would not have the 16-character form (a year
// outside 1000–9999, a sequence past 999,999,999) is refused before the
// commit, so the counter keeps its value and no row is left behind.
[[nodiscard]] db::DbResult<std::string> next_invoice_number(db::Connection& conn, std::string_view register_code,
                                              std::optional<std::int32_t> year);

// The number next_invoice_number would issue now; writes nothing, never fails
// (an unreadable counter counts as none).
std::string peek_invoice_sequence(db::Connection& conn, std::string_view register_code,
                                  std::optional<std::int32_t> year);

// The register whose receipt series a number is of: a register code a
// till uses (one that has a receipt counter, and the default one), the
// year's four digits and nine digits. None for any other number (the back
// office's own series among them).
[[nodiscard]] db::DbResult<std::optional<std::string>> receipt_series_register(db::Connection& conn,
                                                                              std::string_view number);

// Raises the register's Z counter inside the caller's transaction and
// answers the new Z number. Commit and rollback are the caller's.
[[nodiscard]] db::DbResult<std::int64_t> next_z_number(db::Connection& conn, std::string_view counter_key,
                                         std::string_view register_code, std::int32_t fiscal_year, std::int64_t now);

// get_next_invoice_number: a writer job.
[[nodiscard]] db::DbResult<std::string> get_next_invoice_number(const db::DbState& db, const std::optional<std::string>& register_code,
                                                  std::optional<std::int32_t> year);
// peek_next_invoice_number: a pooled read; fails only without a connection.
[[nodiscard]] db::DbResult<std::string> peek_next_invoice_number(const db::DbState& db,
                                                   const std::optional<std::string>& register_code,
                                                   std::optional<std::int32_t> year);

}  // namespace pelvaro::fiscal
