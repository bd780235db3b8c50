#pragma once
// Clock and fresh identifiers of the customer ledger.
#include <cstdint>
#include <string>

namespace pelvaro::customers {

// Whole Unix seconds; 0 when the clock reads earlier than 1970.
std::int64_t unix_now();
// A random version-4 UUID, lower-case and hyphenated (36 characters).
std::string random_uuid();
// "{prefix}_{seconds}_{first 8 hex digits of a fresh UUID}", e.g. ledg_1718000000_9f1c2a7b.
std::string timed_id(const char* prefix, std::int64_t seconds);

}  // namespace pelvaro::customers
