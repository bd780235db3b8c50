/*
 * Reads one page of products for a list request and turns a row into its JSON object. A requested
 * warehouse is resolved first, on the same leased connection as the page read, and an unresolved
 * one ends the read with a refusal carried as a normal value, not as an error. A search also
 * checks whether the product search keys are stale; the refresh is requested only once the lease
 * is back.
 */
#include "http_api/queries/api_product_query.hpp"

#include "db/path_indexes.hpp"
#include "db/try.hpp"
#include "http_api/paging.hpp"
#include "http_api/routes.hpp"
#include "platform/money_text.hpp"
#include "platform/text.hpp"
#include "queries/inventory_queries.hpp"

namespace pelvaro::http_api {

json::ObjectBuilder product_item_to_json(const queries::ProductPageRow& item) {
  json::ObjectBuilder o;
  o.set("id", item.id);
  o.set("code", item.code);
  o.set("name", item.name);
  o.set("category_id", item.category_id);
  o.set("category_name", item.category_name);
  o.set("unit_id", item.unit_id);
  o.set("unit_code", item.unit_code);
  o.set("unit_name", item.unit_name);
  o.set("vat_rate", item.vat_rate);
  o.set("vat_percent", platform::percent_number(item.vat_rate));
  o.set("purchase_price", platform::lira_number(item.purchase_price));
  o.set("sale_price", platform::lira_number(item.sale_price));
  o.set("min_stock_level", item.min_stock_level);
  // front() on an empty list is undefined, so a product with no barcode gets an empty optional
  // here.
  o.set("primary_barcode", item.barcodes.empty() ? std::optional<std::string>() : item.barcodes.front());
  o.set("barcodes", item.barcodes);
  o.set("stock_quantity", item.stock_quantity);
  o.set("is_active", item.is_active);
  return o;
}

ProductsOutcome api_pooled_products(ApiReads& reads, const ProductListRequest& request) {
  bool stale_keys = false;
  auto outcome = api_pooled_lease(reads, [&](ApiConnection& conn) -> ProductsOutcome {
    queries::ProductPageFilter filter{request.q, request.category_id, std::nullopt, request.in_stock,
                                      request.is_active};
    if (request.warehouse_id) {
      auto resolved = TRY(queries::resolve_warehouse_id(conn.get(), *request.warehouse_id));
      if (!resolved) return warehouse_not_found_response(*request.warehouse_id);
      filter.warehouse_id = std::move(resolved);
    }
    // memo() is null on a connection leased from the shared pool, so the page read has to work
    // without kept totals.
    auto page = TRY(queries::product_page(conn.get(), filter, page_offset(request.page, request.limit),
                                          request.limit, conn.memo()));
    // A search folded the names of changed products itself: their keys are
    // made afresh for the next one.
    if (request.q && !platform::trim(*request.q).empty()) stale_keys = TRY(db::product_search_keys_stale(conn.get()));
    return page;
  });
  // The flag is set inside the read but acted on here, after api_pooled_lease has dropped its
  // connection, so requesting the job does not lengthen the lease.
  if (stale_keys) reads.refresh_search_keys_later();
  return outcome;
}

}  // namespace pelvaro::http_api
