#pragma once
// Bringing a deactivated simple product back: active again, with its
// product-level stock row in one warehouse and optionally a barcode.
#include <expected>
#include <optional>
#include <string>

#include "db/db_state.hpp"

namespace pelvaro::catalog {

struct ReactivateProductInput {
  std::string product_id;
  std::optional<double> initial_stock;
  std::optional<std::string> barcode;
  std::optional<std::string> warehouse_id;
};

[[nodiscard]] db::DbResult<void> reactivate_product_job(db::Connection& c, const ReactivateProductInput& in);

// erp_reactivate_product.
[[nodiscard]] std::expected<void, std::string> reactivate_product(const db::DbState& db, std::string product_id,
                                                    std::optional<double> initial_stock,
                                                    std::optional<std::string> barcode,
                                                    std::optional<std::string> warehouse_id);

}  // namespace pelvaro::catalog
