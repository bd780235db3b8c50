/*
 * Answers the catalog's reading commands through pooled reads, with no writer job. The product
 * list has three forms, chosen by which arguments are present: an offset wins and gives one page,
 * a search or limit without it gives the till's list, and neither gives the whole product list.
 * The paged form can also start a refresh of the search keys once its read is done.
 */
#include "catalog/catalog_listings.hpp"

#include "db/path_indexes.hpp"
#include "db/try.hpp"
#include "platform/text.hpp"
#include "json/json.hpp"
#include "queries/catalog_queries.hpp"
#include "queries/pooled_search.hpp"
#include "queries/product_list_query.hpp"
#include "queries/runner.hpp"
#include "sales/generic_model.hpp"

namespace pelvaro::catalog {

db::DbResult<json::RawJson> list_products(const db::DbState& db, std::optional<bool> include_inactive,
                                          std::optional<std::string> warehouse_id, std::optional<std::string> search,
                                          std::optional<std::uint64_t> limit, std::optional<std::string> category_id,
                                          std::optional<std::uint64_t> offset, std::optional<std::uint64_t> count_cap) {
  if (offset) {
    // Worked out before search is moved into ask below. A blank search still gives a page, but by
    // the plain read, with no search key and no look at stale keys.
    const bool searching = search && !platform::is_blank(*search);
    const queries::ProductListAsk ask{std::move(category_id), std::move(search), *offset, limit.value_or(50),
                                      count_cap};
    bool stale_keys = false;
    // The flag set in here is read after the pooled call has returned. An error from the stale-key
    // check fails the page as well, although its rows were already read.
    auto read = [&](db::Connection& c) -> db::DbResult<json::RawJson> {
      auto rows = TRY(queries::product_list_page(c, warehouse_id, include_inactive.value_or(false), ask));
      // A search folded the names of changed products itself: their keys
      // are made afresh for the next one.
      if (searching) stale_keys = TRY(db::product_search_keys_stale(c));
      return json::RawJson{json::to_json(rows)};
    };
    // The pages of one search share it; another search supersedes it.
    const std::string asked = searching ? platform::trim(*ask.search) + '\x1f' + ask.category_id.value_or("") +
                                              '\x1f' + warehouse_id.value_or("") + '\x1f' +
                                              (include_inactive.value_or(false) ? "1" : "0")
                                        : std::string();
    auto page = searching ? queries::pooled_search(db, db::SearchKind::Inventory, asked, read) : queries::pooled(db, read);
    if (stale_keys) db::refresh_product_search_keys_later(db);
    return page;
  }
  // Presence decides here, not content: an empty search text or a limit of 0 also leads to the
  // till's list.
  if (search || limit) {
    queries::SellableFilter filter{std::move(search), std::move(category_id), std::move(warehouse_id),
                                   limit.value_or(35), std::string(sales::kGenericModelId)};
    return queries::pooled_sellable_list_json(db, filter);
  }
  return queries::pooled_product_list_json(db, std::move(warehouse_id), include_inactive.value_or(false));
}

db::DbResult<std::vector<UnitRow>> list_units(const db::DbState& db) { return queries::pooled_units(db); }

db::DbResult<std::vector<CategoryRow>> list_categories(const db::DbState& db) {
  return queries::pooled_categories(db);
}

db::DbResult<std::vector<std::string>> list_product_barcodes(const db::DbState& db, std::string product_id) {
  return queries::pooled_product_barcodes(db, std::move(product_id));
}

}  // namespace pelvaro::catalog
