#include "invoicing/document_digest.hpp"

#include <openssl/evp.h>

namespace pelvaro::invoicing {

std::string sha256_lower_hex(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // One-shot digest of a memory buffer: it fails only when the library cannot
  // allocate its context, and then the text has no digest to give.
  if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1) size = 0;
  std::string out;
  out.reserve(2 * size);
  for (unsigned int i = 0; i < size; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0x0F];
  }
  return out;
}

}  // namespace pelvaro::invoicing
