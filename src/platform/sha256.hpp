#pragma once
// SHA-256 digests (OpenSSL).
#include <array>
#include <string>
#include <string_view>

namespace pelvaro::platform {

using Sha256Digest = std::array<unsigned char, 32>;

Sha256Digest sha256(std::string_view data);
// 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view data);
// Compares two digests in time independent of where they differ.
bool digests_equal(const Sha256Digest& a, const Sha256Digest& b);

}  // namespace pelvaro::platform
