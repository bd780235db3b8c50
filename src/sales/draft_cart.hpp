#pragma once
// The one persisted draft cart of the till: its lines and its cart-wide
// discount, so that a cart interrupted by a power cut or a restart can be
// restored. Saving replaces the whole draft; an empty draft loads as none.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "db/error.hpp"
#include "json/types/sale_types.hpp"

namespace pelvaro::sales {

// Writer connection: one transaction replacing every line and the discount.
// Lines are stored as sent; a failing line leaves the previous draft intact.
[[nodiscard]] db::DbResult<void> write_draft_cart(db::Connection& conn, std::span<const CartLineInput> lines,
                                    std::int64_t global_discount);
// Writer connection: deletes every line and every meta row.
[[nodiscard]] db::DbResult<void> wipe_draft_cart(db::Connection& conn);
// Read connection: the lines in their saved order with the discount, both
// read inside one read transaction; none when no line is stored.
[[nodiscard]] db::DbResult<std::optional<DraftCart>> read_draft_cart(db::Connection& conn);

// read_draft_cart on a connection leased from the read pool.
[[nodiscard]] db::DbResult<std::optional<DraftCart>> pooled_draft_cart(const db::DbState& db);

// The discount row of draft_cart_meta through a prepared statement; a read
// without a row is the "no rows" error.
[[nodiscard]] db::DbResult<std::int64_t> draft_cart_global_discount(db::Statement& stmt);

}  // namespace pelvaro::sales
