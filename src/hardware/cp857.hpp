#pragma once
// Code page 857 (Turkish DOS) for thermal printers: the receipt text and the
// TSPL labels are sent in it. ASCII passes unchanged; the Turkish letters and
// a few Western ones get their code page bytes; the lira sign becomes "TL";
// every other character becomes one "?".
#include <cstdint>
#include <string_view>
#include <vector>

namespace pelvaro::hardware {

using Bytes = std::vector<std::uint8_t>;

[[nodiscard]] Bytes encode_cp857(std::string_view utf8);
// Appends the conversion of utf8 to out.
void append_cp857(Bytes& out, std::string_view utf8);

}  // namespace pelvaro::hardware
