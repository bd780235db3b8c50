#include "hardware/cp857.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <utility>

namespace pelvaro::hardware {
namespace {

// Sorted by code point for the binary search below.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 24> kTable{{
    {U'\u00C7', 0x80},  // Ç
    {U'\u00D6', 0x99},  // Ö
    {U'\u00DC', 0x9A},  // Ü
    {U'\u00E0', 0x85},  // à
    {U'\u00E2', 0x83},  // â
    {U'\u00E4', 0x84},  // ä
    {U'\u00E7', 0x87},  // ç
    {U'\u00E8', 0x8A},  // è
    {U'\u00E9', 0x82},  // é
    {U'\u00EA', 0x88},  // ê
    {U'\u00EB', 0x89},  // ë
    {U'\u00EE', 0x8C},  // î
    {U'\u00F2', 0x95},  // ò
    {U'\u00F4', 0x93},  // ô
    {U'\u00F6', 0x94},  // ö
    {U'\u00F9', 0x97},  // ù
    {U'\u00FB', 0x96},  // û
    {U'\u00FC', 0x81},  // ü
    {U'\u011E', 0xA6},  // Ğ
    {U'\u011F', 0xA7},  // ğ
    {U'\u0130', 0x98},  // İ
    {U'\u0131', 0x8D},  // ı
    {U'\u015E', 0x9E},  // Ş
    {U'\u015F', 0x9F},  // ş
}};

static_assert(std::ranges::is_sorted(kTable, {}, &std::pair<char32_t, std::uint8_t>::first));

constexpr char32_t kLiraSign = U'\u20BA';

}  // namespace

void append_cp857(Bytes& out, std::string_view utf8) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const auto n = static_cast<std::int32_t>(utf8.size());
  std::int32_t i = 0;
  while (i < n) {
    if (s[i] < 0x80) {
      out.push_back(s[i++]);
      continue;
    }
    UChar32 c = 0;
    U8_NEXT(s, i, n, c);
    if (c == static_cast<UChar32>(kLiraSign)) {
      out.push_back('T');
      out.push_back('L');
      continue;
    }
    auto it = std::ranges::lower_bound(kTable, static_cast<char32_t>(c), {}, &std::pair<char32_t, std::uint8_t>::first);
    // An invalid sequence (c < 0) counts as one unknown character.
    out.push_back(c >= 0 && it != kTable.end() && it->first == static_cast<char32_t>(c) ? it->second : '?');
  }
}

Bytes encode_cp857(std::string_view utf8) {
  Bytes out;
  out.reserve(utf8.size());
  append_cp857(out, utf8);
  return out;
}

}  // namespace pelvaro::hardware
