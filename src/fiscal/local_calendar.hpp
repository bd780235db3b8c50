#pragma once
// The machine's local calendar read from the system clock. The fiscal date
// and year normally come from SQLite's "localtime"; these are what they fall
// back to when that query cannot be run, so a closing never carries a date
// other than today's.
#include <cstdint>
#include <string>

namespace pelvaro::fiscal {

// "YYYY-MM-DD" of the local date now (1970-01-01 local when the clock reads
// earlier than 1970).
std::string local_date_from_clock();
// The local calendar year now.
std::int32_t local_year_from_clock();

}  // namespace pelvaro::fiscal
