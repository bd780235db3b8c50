#pragma once
// Saving an edited card of an existing simple product: its fields, its whole
// barcode list, and optionally its quantity in one warehouse.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "db/db_state.hpp"
#include "json/types/catalog_types.hpp"

namespace pelvaro::catalog {

// A card changed since the form read it (its `updated_at` is later).
inline constexpr std::string_view kChangedElsewhereText = "Bu ürün başka bir pencerede değiştirildi; yeniden açın";

std::optional<std::string> check_update_payload(const UpdateProductPayload& p);

// One transaction. An id that names no product is refused (NotFound) before
// anything is written; so is a card whose `updated_at` is later than the
// payload's expected one. Each save moves `updated_at` on by at least a
// second, so that a save within the second of another is still seen.
[[nodiscard]] db::DbResult<void> update_product_job(db::Connection& c, const UpdateProductPayload& p);

// erp_update_product.
[[nodiscard]] std::expected<void, std::string> update_product(const db::DbState& db, UpdateProductPayload payload);

}  // namespace pelvaro::catalog
