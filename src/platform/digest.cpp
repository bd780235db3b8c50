/*
 * Wraps OpenSSL's one-shot SHA-256 and Base64 encoder and adds a lower-case hex writer, each
 * returning its result by value.
 */
#include "platform/digest.hpp"

#include <openssl/evp.h>

namespace pelvaro::platform {

Sha256 sha256(std::string_view bytes) {
  Sha256 out{};
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), out.data(), &len, EVP_sha256(), nullptr);
  return out;
}

std::string base64(std::span<const std::uint8_t> bytes) {
  // Every started group of 3 bytes takes 4 characters: 4 bytes give 4 * (6 / 3) = 8. The encoder's
  // closing NUL falls on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string hex_lower(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // High half first: 0x3a becomes "3a".
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

}  // namespace pelvaro::platform
