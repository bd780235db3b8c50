#pragma once
// Turkish letter case for searches.
#include <string>
#include <string_view>

namespace pelvaro::platform {

// Lower case with Turkish rules, as searches compare texts: the dotted
// capital İ becomes i and the plain capital I becomes ı; every other letter
// (Ö, Ü, Ş, Ç, Ğ, ...) as the root locale lowers it. Ill-formed UTF-8 is
// lowered as far as it reads.
std::string turkish_lower(std::string_view s);

}  // namespace pelvaro::platform
