#pragma once
// Saving the card of a simple product: an upsert of `products` by id or by
// stock code, its product-level stock row in one warehouse, and its barcodes
// (a generated "869" code when it brings none).
#include <expected>
#include <optional>
#include <string>

#include "catalog/product_fields.hpp"
#include "db/db_state.hpp"
#include "json/types/catalog_types.hpp"

namespace pelvaro::catalog {

// The command's own checks; the sentence to answer, or none.
std::optional<std::string> check_create_payload(const CreateProductPayload& p);

// The fields of a new card as the shared product check reads them (the
// import's rows are new cards too).
ProductFields create_fields(const CreateProductPayload& p);

// Everything the writer job needs, prepared by the command.
struct CreateProductInput {
  CreateProductPayload payload;  // as it came
  std::string name;              // trimmed
  std::string resolved_id;       // trimmed id, or a fresh "prod-…" id
  double initial_stock = 0;
};

CreateProductInput prepare_create_product(CreateProductPayload payload);

// The job on the writer's connection: one transaction; answers the id of the
// product it wrote.
[[nodiscard]] db::DbResult<std::string> create_product_job(db::Connection& c, const CreateProductInput& in);

// erp_create_product: the checks, then the job. Failed checks answer their bare
// sentence, job failures the error's display text.
[[nodiscard]] std::expected<std::string, std::string> create_product(const db::DbState& db, CreateProductPayload payload);

}  // namespace pelvaro::catalog
