#pragma once
// Closing a register's fiscal day into a numbered Z report, and the preview
// of the open day (the X report) that writes nothing.
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "json/types/invoice_types.hpp"
#include "ledger/payment_methods.hpp"

namespace pelvaro::fiscal {

// The Z report's classes are the ledger's (its table of payment methods).
using PaymentClass = ledger::TakingsClass;

// By the ledger's table of payment methods: the cash figure is what went
// into the drawer, QR and BANK are bank transfers, the card-terminal
// methods are card. A text outside the table (an older build's, whose money
// went to the terminal) counts with the card.
PaymentClass classify_payment(std::string_view payment_method);

// The fiscal date "YYYY-MM-DD" of an instant: the shop's local date
// (platform/civil_time), as on the sales' lists and documents.
std::string fiscal_date_at(std::int64_t unix_seconds);

// On the writer's connection: gathers the open sales of the register, takes
// the next Z number, stores the report with its text and stamps the sales,
// all in one transaction. Any failure leaves no trace.
[[nodiscard]] db::DbResult<ZReportRecord> close_day(db::Connection& conn, std::string_view register_code);

// The open day's figures on a read connection, read in one read
// transaction so the totals and the breakdown see the same sales.
[[nodiscard]] db::DbResult<ZReportRecord> open_day_summary(db::Connection& conn, std::string_view register_code);

// close_fiscal_day: a writer job.
[[nodiscard]] db::DbResult<ZReportRecord> close_fiscal_day(const db::DbState& db, const std::optional<std::string>& register_code);
// get_open_day_summary: a pooled read.
[[nodiscard]] db::DbResult<ZReportRecord> get_open_day_summary(const db::DbState& db,
                                                 const std::optional<std::string>& register_code);

}  // namespace pelvaro::fiscal
