/*
 * Lists the units of measure on a leased API connection, ordered by code, and turns one unit into
 * its JSON object.
 */
#include "http_api/queries/api_units_query.hpp"

#include "queries/catalog_queries.hpp"

namespace pelvaro::http_api {

json::ObjectBuilder serialize_unit_item(const UnitRow& item) {
  json::ObjectBuilder o;
  o.set("id", item.id);
  o.set("name", item.name);
  o.set("code", item.code);
  return o;
}

db::DbResult<std::vector<UnitRow>> api_pooled_units(ApiReads& reads) {
  return api_pooled(reads, [](db::Connection& c) { return queries::list_units(c, queries::UnitOrder::ByCode); });
}

}  // namespace pelvaro::http_api
