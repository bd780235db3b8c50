#pragma once
// Text searches of the API compare both sides lowered with Turkish rules:
// the column through the SQL function turkish_lower (registered on every
// connection the API reads with) and the term here, as "%" + term + "%"
// (LIKE; "%" and "_" in the term stay wildcards).
#include <string>
#include <string_view>

#include "platform/text.hpp"

namespace pelvaro::queries {

inline std::string search_pattern(std::string_view term) { return "%" + platform::turkish_lower(term) + "%"; }

}  // namespace pelvaro::queries
