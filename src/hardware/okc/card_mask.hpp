#pragma once
// Card numbers that leave a terminal client are masked: a value with more
// than 10 digits keeps its first 6 and last 4 digits, the others become '*'.
// Separators stay where they are; a value already masked (10 digits or
// fewer) is returned unchanged.
#include <string>
#include <string_view>

namespace pelvaro::hardware::okc {

std::string mask_card_number(std::string_view pan);

}  // namespace pelvaro::hardware::okc
