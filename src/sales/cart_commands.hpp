#pragma once
// Command bodies of the draft cart: writes as writer jobs, the load on the
// read pool. (The cart calculation itself is calculate_cart_totals.)
#include <cstdint>
#include <optional>
#include <vector>

#include "db/db_state.hpp"
#include "json/types/sale_types.hpp"

namespace pelvaro::sales {

[[nodiscard]] db::DbResult<void> save_draft_cart(const db::DbState& db, std::vector<CartLineInput> items, std::int64_t global_discount,
                                                  std::optional<std::string> sale_id);
[[nodiscard]] db::DbResult<std::optional<DraftCart>> load_draft_cart(const db::DbState& db);
[[nodiscard]] db::DbResult<void> clear_draft_cart(const db::DbState& db);

}  // namespace pelvaro::sales
