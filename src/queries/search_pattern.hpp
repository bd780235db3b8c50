#pragma once
// Text searches of the API compare both sides as search keys
// (platform::turkish_search_key: lowered with Turkish rules, i/ı/İ/I one
// letter): the column through the SQL function turkish_lower (registered on
// every connection the API reads with, under the name the queries have long
// used) and the term here, as "%" + term + "%". The term matches itself:
// its "%", "_" and "\" are escaped with "\", so every LIKE that takes one of
// these patterns says ESCAPE '\' (kLikeEscape).
#include <string>
#include <string_view>

#include "platform/text.hpp"

namespace pelvaro::queries {

// What follows "LIKE ?" for a pattern made here.
inline constexpr std::string_view kLikeEscape = " ESCAPE '\\'";

// Whether the text holds a character a LIKE pattern would read as a wildcard
// or an escape.
inline bool holds_like_wildcard(std::string_view text) {
  return text.find_first_of("%_\\") != std::string_view::npos;
}

// "%" + text + "%", the text's wildcards escaped: a "contains" pattern for
// the text as it is (a barcode).
inline std::string contains_pattern(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 4);
  out += '%';
  for (char ch : text) {
    if (ch == '%' || ch == '_' || ch == '\\') out += '\\';
    out += ch;
  }
  out += '%';
  return out;
}

// The "contains" pattern of the term's search key.
inline std::string search_pattern(std::string_view term) { return contains_pattern(platform::turkish_search_key(term)); }

}  // namespace pelvaro::queries
