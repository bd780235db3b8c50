#pragma once
// The digest stored beside an e-Archive document and signed by the integrator.
#include <string>
#include <string_view>

namespace pelvaro::invoicing {

// SHA-256 of the text's bytes as 64 lower-case hexadecimal digits.
std::string sha256_lower_hex(std::string_view text);

}  // namespace pelvaro::invoicing
