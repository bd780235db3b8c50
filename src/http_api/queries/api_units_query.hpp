#pragma once
// The units of measure as the local API lists them.
#include <vector>

#include "http_api/queries/api_pool.hpp"
#include "json/json.hpp"
#include "json/types/inventory_types.hpp"

namespace pelvaro::http_api {

json::ObjectBuilder serialize_unit_item(const UnitRow& item);

// Every unit by code (byte order); the first unreadable row fails the list.
[[nodiscard]] db::DbResult<std::vector<UnitRow>> api_pooled_units(ApiReads& reads);

}  // namespace pelvaro::http_api
