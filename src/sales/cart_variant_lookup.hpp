#pragma once
// The till's scan: the sellable item behind a scanned or typed code. A
// textile variant found by barcode or SKU wins; otherwise an active simple
// product found by barcode, stock code or id, shaped as a variant whose
// model is itself. The code is used exactly as given (not trimmed).
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "json/types/catalog_types.hpp"

namespace pelvaro::sales {

// None when neither the catalog nor the simple products have the code.
[[nodiscard]] db::DbResult<std::optional<CartVariantInfo>> lookup_cart_variant(db::Connection& conn, std::string_view code);

// The same on a pooled read connection (the lookup_barcode command).
[[nodiscard]] db::DbResult<std::optional<CartVariantInfo>> pooled_variant_by_barcode(const db::DbState& db,
                                                                             std::string code);

// The two statements, for plan checks.
std::string_view cart_variant_catalog_sql();
std::string_view cart_variant_flat_sql();

}  // namespace pelvaro::sales
