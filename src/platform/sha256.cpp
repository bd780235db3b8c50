/*
 * Hashes a byte string with OpenSSL in one call, writes digests as hexadecimal text and compares
 * them.
 */
#include "platform/sha256.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace pelvaro::platform {

Sha256Digest sha256(std::string_view data) {
  Sha256Digest out{};
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &len, EVP_sha256(), nullptr);
  return out;
}

std::string sha256_hex(std::string_view data) {
  static constexpr char kHex[] = "0123456789abcdef";
  const Sha256Digest d = sha256(data);
  std::string out;
  out.reserve(64);
  for (unsigned char c : d) {
    // The high half of the byte comes first: 0x3a gives '3' then 'a', so 32 bytes fill the 64
    // reserved characters.
    out += kHex[c >> 4];
    out += kHex[c & 0x0f];
  }
  return out;
}

bool digests_equal(const Sha256Digest& a, const Sha256Digest& b) {
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace pelvaro::platform
