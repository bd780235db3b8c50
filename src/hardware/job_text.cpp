/*
 * Masks or shortens job text before it is printed, leaving the caller's string as it was.
 */
#include "hardware/job_text.hpp"

#include <unicode/utf8.h>

#include <algorithm>

namespace pelvaro::hardware {

std::string mask_control_chars(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    const auto b = static_cast<unsigned char>(ch);
    if ((b < 0x20 && b != '\n') || b == 0x7F) ch = '?';
  }
  return out;
}

std::string_view first_chars(std::string_view text, std::size_t n) {
  const auto len = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  for (std::size_t taken = 0; taken < n && i < len; ++taken) {
    UChar32 c = 0;
    // Moves i past a whole sequence, so the cut never splits a letter: two characters of "Şal" are
    // three bytes.
    U8_NEXT(text.data(), i, len, c);
  }
  return text.substr(0, static_cast<std::size_t>(i));
}

}  // namespace pelvaro::hardware
