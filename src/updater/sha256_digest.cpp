/*
 * Brings a published digest to one text form and computes the same form from package bytes. Sha256
 * is fed through update in arrival order and read once with finish; a failure along the way sticks
 * and shows as an empty result.
 */
#include "updater/sha256_digest.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "platform/text.hpp"
#include "updater/update_messages.hpp"

namespace pelvaro::updater {

[[nodiscard]] std::expected<std::string, std::string> normalize_sha256_digest(std::string_view text) {
  std::string s(platform::trim_view(text));
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  bool ok = s.size() == 64;
  for (char c : s) ok = ok && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  if (!ok) return std::unexpected(std::string(msg::kBadDigest));
  return s;
}

bool digests_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The comparison is exact, so upper-case digits must be normalized first.
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  if (ctx_ && EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) failed_ = true;
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::update(std::string_view bytes) {
  if (!ctx_ || failed_ || bytes.empty()) return;
  if (EVP_DigestUpdate(ctx_, bytes.data(), bytes.size()) != 1) failed_ = true;
}

// Finalizing ends the computation: no update or second finish may follow on this object.
std::string Sha256::finish() {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!ctx_ || failed_ || EVP_DigestFinal_ex(ctx_, md, &len) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    // High half first: the byte 0xAF becomes "af".
    out.push_back(kHex[md[i] >> 4]);
    out.push_back(kHex[md[i] & 0x0F]);
  }
  return out;
}

}  // namespace pelvaro::updater
