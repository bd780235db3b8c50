#pragma once
// Text searches of the API compare both sides as search keys
// (platform::turkish_search_key: lowered with Turkish rules, i/ı/İ/I one
// letter): the column through the SQL function turkish_lower (registered on
// every connection the API reads with, under the name the queries have long
// used) and the term here, as "%" + term + "%" (LIKE; "%" and "_" in the
// term stay wildcards).
#include <string>
#include <string_view>

#include "platform/text.hpp"

namespace pelvaro::queries {

inline std::string search_pattern(std::string_view term) { return "%" + platform::turkish_search_key(term) + "%"; }

}  // namespace pelvaro::queries
