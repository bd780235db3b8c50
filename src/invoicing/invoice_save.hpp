#pragma once
// Saving a back-office purchase or sales invoice: lines computed from
// VAT-inclusive prices, stock of the warehouse moved, the current account's
// balance and movement written and the journal entry posted, all in one
// writer transaction.
#include <cstdint>
#include <optional>
#include <string>

#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "json/types/invoice_types.hpp"

namespace pelvaro::invoicing {

// The amounts of one line; gross and discount only enter the invoice totals.
struct LineAmounts {
  std::int64_t gross = 0;
  std::int64_t discount = 0;
  std::int64_t net = 0;  // VAT included, total_amount of the line
  std::int64_t taxable = 0;
  std::int64_t tax = 0;
};

// None when the gross is not finite or exceeds 2^61.
std::optional<LineAmounts> compute_line_amounts(std::int64_t unit_price, double quantity, std::int64_t discount_rate,
                                                std::int64_t tax_rate);

// The body on the writer's connection; answers the new invoice id.
[[nodiscard]] db::DbResult<std::string> save_erp_invoice(db::Connection& conn, const CreateInvoicePayload& payload);

// erp_save_invoice.
[[nodiscard]] db::DbResult<std::string> erp_save_invoice(const db::DbState& db, CreateInvoicePayload payload);

}  // namespace pelvaro::invoicing
