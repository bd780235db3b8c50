#pragma once
// Fresh identifiers of the customer ledger.
#include <cstdint>
#include <string>

namespace pelvaro::customers {

// "{prefix}_{seconds}_{first 8 hex digits of a fresh UUID}", e.g. ledg_1718000000_9f1c2a7b.
std::string timed_id(const char* prefix, std::int64_t seconds);

}  // namespace pelvaro::customers
