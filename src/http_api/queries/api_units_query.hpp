#pragma once
// The units of measure as the local API lists them.
#include <string>
#include <vector>

#include "http_api/queries/api_pool.hpp"
#include "json/json.hpp"

#include "db/connection.hpp"
#include "db/db_state.hpp"

namespace pelvaro::http_api {

struct UnitItem {
  std::string id;
  std::string name;
  std::string code;
};

json::ObjectBuilder serialize_unit_item(const UnitItem& item);

// Every unit by code (byte order); the first unreadable row fails the list.
[[nodiscard]] db::DbResult<std::vector<UnitItem>> query_api_units(db::Connection& conn);
[[nodiscard]] db::DbResult<std::vector<UnitItem>> api_pooled_units(ApiReads& reads);

}  // namespace pelvaro::http_api
