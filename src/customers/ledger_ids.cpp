/*
 * The random part keeps apart identifiers made with one prefix in the same second.
 */
#include "customers/ledger_ids.hpp"

#include <fmt/format.h>

#include "platform/random_id.hpp"

namespace pelvaro::customers {

std::string timed_id(const char* prefix, std::int64_t seconds) {
  return fmt::format("{}_{}_{}", prefix, seconds, platform::uuid_prefix(8));
}

}  // namespace pelvaro::customers
