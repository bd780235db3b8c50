#pragma once
// Texts that come with a print job (names, notes, the cashier) are printed,
// never obeyed: a control character inside one would otherwise reach the
// printer as a command (ESC, GS, a drawer pulse, a cut). Widths are counted
// in characters (code points), as the printer lays them out.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text.hpp"

namespace pelvaro::hardware {

// Every C0 control character except LF, and DEL, becomes "?". Other text is
// returned unchanged.
[[nodiscard]] std::string mask_control_chars(std::string_view text);

// Number of characters (code points) in UTF-8 text (platform/text.hpp).
using platform::char_count;
// The first n characters of text (all of it when shorter).
[[nodiscard]] std::string_view first_chars(std::string_view text, std::size_t n);

}  // namespace pelvaro::hardware
