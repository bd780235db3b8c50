#pragma once
// The shop's calendar now: the fiscal date of a closing and the year of the
// receipt and Z counters. Both come from platform/civil_time (the zone `TZ`
// names, else Europe/Istanbul), like every other local day the core shows,
// never from the machine's own zone.
#include <cstdint>
#include <string>

namespace pelvaro::fiscal {

// "YYYY-MM-DD" of the shop's date now.
std::string local_date_from_clock();
// The shop's calendar year now.
std::int32_t local_year_from_clock();

}  // namespace pelvaro::fiscal
