#pragma once
// The one persisted draft cart of the till: its lines and its cart-wide
// discount, so that a cart interrupted by a power cut or a restart can be
// restored. Saving replaces the whole draft; an empty draft loads as none.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "db/error.hpp"
#include "json/types/sale_types.hpp"

namespace pelvaro::sales {

// Writer connection: one transaction replacing every line, the discount and
// the id of the sale the cart will be recorded under. Lines are stored as
// sent; a failing line leaves the previous draft intact. A cart whose sale is
// already recorded is not kept: the save clears the draft instead.
[[nodiscard]] db::DbResult<void> write_draft_cart(db::Connection& conn, std::span<const CartLineInput> lines,
                                    std::int64_t global_discount,
                                    const std::optional<std::string>& sale_id = std::nullopt);
// Writer connection: deletes every line and every meta row.
[[nodiscard]] db::DbResult<void> wipe_draft_cart(db::Connection& conn);
// Writer connection, inside the sale's own transaction: the draft kept for
// the sale with this id is cleared with it.
[[nodiscard]] db::DbResult<void> forget_draft_of_sale(db::Connection& conn, std::string_view sale_id);
// Read connection: the lines in their saved order with the discount, both
// read inside one read transaction; none when no line is stored or when the
// draft's sale is already recorded.
[[nodiscard]] db::DbResult<std::optional<DraftCart>> read_draft_cart(db::Connection& conn);

// read_draft_cart on a connection leased from the read pool.
[[nodiscard]] db::DbResult<std::optional<DraftCart>> pooled_draft_cart(const db::DbState& db);

// The discount row of draft_cart_meta through a prepared statement; a read
// without a row is the "no rows" error.
[[nodiscard]] db::DbResult<std::int64_t> draft_cart_global_discount(db::Statement& stmt);

}  // namespace pelvaro::sales
