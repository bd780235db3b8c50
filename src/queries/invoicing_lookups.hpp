#pragma once
// Lookups on the stored invoices. See lookups.hpp for how failures come back.
#include <string>
#include <string_view>

#include "db/connection.hpp"

namespace pelvaro::queries {

// Whether an invoice with this id or this number is stored.
[[nodiscard]] db::DbResult<bool> invoice_exists(db::Connection& conn, std::string_view invoice_id,
                                                std::string_view invoice_no);

// Whether an e-Archive invoice carries this number.
[[nodiscard]] db::DbResult<bool> earchive_number_taken(db::Connection& conn, std::string_view invoice_no);

// Whether a journal entry has this id or refers to this document.
[[nodiscard]] db::DbResult<bool> journal_entry_present(db::Connection& conn, std::string_view entry_id,
                                                       std::string_view reference_id);

// The VKN or TCKN of the shop's saved seller identity; empty until one is
// saved (or when what is saved cannot be read).
[[nodiscard]] db::DbResult<std::string> stored_seller_tax_number(db::Connection& conn);

}  // namespace pelvaro::queries
