#pragma once
// Lookups on the stored invoices. See lookups.hpp for how failures come back.
#include <string_view>

#include "db/connection.hpp"

namespace pelvaro::queries {

// Whether an invoice with this id or this number is stored.
[[nodiscard]] db::DbResult<bool> invoice_exists(db::Connection& conn, std::string_view invoice_id,
                                                std::string_view invoice_no);

}  // namespace pelvaro::queries
