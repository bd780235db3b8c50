#include "queries/catalog_queries.hpp"

#include "db/try.hpp"
#include "platform/text.hpp"
#include "queries/runner.hpp"

namespace pelvaro::queries {

db::DbResult<std::vector<UnitRow>> pooled_units(const db::DbState& db) {
  return pooled(db, [](db::Connection& c) {
    return query_list(c, "SELECT id, name, code FROM units ORDER BY name ASC",
                      [](const Row& r) -> db::DbResult<UnitRow> {
                        UnitRow u;
                        u.id = TRY(r.text(0));
                        u.name = TRY(r.text(1));
                        u.code = TRY(r.text(2));
                        return u;
                      });
  });
}

db::DbResult<std::vector<CategoryRow>> pooled_categories(const db::DbState& db) {
  return pooled(db, [](db::Connection& c) {
    return query_list(c, "SELECT id, name, parent_id FROM categories ORDER BY name ASC",
                      [](const Row& r) -> db::DbResult<CategoryRow> {
                        CategoryRow cat;
                        cat.id = TRY(r.text(0));
                        cat.name = TRY(r.text(1));
                        cat.parent_id = TRY(r.opt_text(2));
                        return cat;
                      });
  });
}

db::DbResult<std::vector<std::string>> pooled_product_barcodes(const db::DbState& db, std::string product_id) {
  return pooled(db, [id = std::move(product_id)](db::Connection& c) {
    return query_list(c, "SELECT barcode FROM barcodes WHERE variant_id = ?1 ORDER BY rowid ASC", text_column, id);
  });
}

std::vector<std::string> collect_trimmed_barcodes(const std::vector<std::string>& barcodes) {
  std::vector<std::string> out;
  out.reserve(barcodes.size());
  for (const auto& b : barcodes) {
    auto t = platform::trim_view(b);
    if (!t.empty()) out.emplace_back(t);
  }
  return out;
}

std::vector<std::string> collect_matrix_values(std::set<std::string> values) {
  std::vector<std::string> out;
  out.reserve(values.size());
  while (!values.empty()) out.push_back(std::move(values.extract(values.begin()).value()));
  return out;
}

}  // namespace pelvaro::queries
