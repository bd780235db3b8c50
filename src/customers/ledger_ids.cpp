#include "customers/ledger_ids.hpp"

#include <fmt/format.h>

#include "platform/random_id.hpp"

namespace pelvaro::customers {

std::int64_t unix_now() { return platform::unix_now(); }

std::string random_uuid() { return platform::uuid_v4(); }

std::string timed_id(const char* prefix, std::int64_t seconds) {
  return fmt::format("{}_{}_{}", prefix, seconds, platform::uuid_prefix(8));
}

}  // namespace pelvaro::customers
