#include "http_api/queries/api_units_query.hpp"

#include "db/try.hpp"
#include "http_api/queries/api_pool.hpp"
#include "queries/runner.hpp"

namespace pelvaro::http_api {

json::ObjectBuilder serialize_unit_item(const UnitItem& item) {
  json::ObjectBuilder o;
  o.set("id", item.id);
  o.set("name", item.name);
  o.set("code", item.code);
  return o;
}

db::DbResult<std::vector<UnitItem>> query_api_units(db::Connection& conn) {
  return queries::query_list(conn, "SELECT id, name, code FROM units ORDER BY code ASC",
                             [](const queries::Row& r) -> db::DbResult<UnitItem> {
                               UnitItem u;
                               u.id = TRY(r.text(0));
                               u.name = TRY(r.text(1));
                               u.code = TRY(r.text(2));
                               return u;
                             });
}

db::DbResult<std::vector<UnitItem>> api_pooled_units(ApiReads& reads) {
  return api_pooled(reads, [](db::Connection& c) { return query_api_units(c); });
}

}  // namespace pelvaro::http_api
