/*
 * Masks in two passes, because whether a digit belongs to the last four is known only after all
 * digits are counted.
 */
#include "hardware/okc/card_mask.hpp"

#include <algorithm>

namespace pelvaro::hardware::okc {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string mask_card_number(std::string_view pan) {
  const auto digits = static_cast<std::size_t>(std::count_if(pan.begin(), pan.end(), is_digit));
  std::string out(pan);
  if (digits <= 10) return out;
  std::size_t seen = 0;
  for (char& c : out) {
    if (!is_digit(c)) continue;
    // With 16 digits, those at positions 6 to 11 are replaced; separators do not advance the
    // position.
    if (seen >= 6 && seen < digits - 4) c = '*';
    ++seen;
  }
  return out;
}

}  // namespace pelvaro::hardware::okc
