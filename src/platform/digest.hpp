#pragma once
// SHA-256 digests and the standard Base64 alphabet (padded with "=").
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pelvaro::platform {

using Sha256 = std::array<std::uint8_t, 32>;

Sha256 sha256(std::string_view bytes);
std::string base64(std::span<const std::uint8_t> bytes);
std::string hex_lower(std::span<const std::uint8_t> bytes);

}  // namespace pelvaro::platform
