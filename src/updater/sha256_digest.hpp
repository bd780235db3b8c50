#pragma once
// SHA-256 digests of update packages: the manifest's text form and an
// incremental computation over the bytes as they arrive.
#include <expected>
#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace pelvaro::updater {

// Trimmed, ASCII letters lower-cased, exactly 64 of 0-9a-f; otherwise the
// digest message.
[[nodiscard]] std::expected<std::string, std::string> normalize_sha256_digest(std::string_view text);

// Equal lengths and every byte compared, without stopping at the first difference.
bool digests_equal(std::string_view a, std::string_view b);

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  bool ok() const { return ctx_ != nullptr; }
  void update(std::string_view bytes);
  // 64 lower-case hexadecimal digits; empty when the computation failed.
  std::string finish();

 private:
  evp_md_ctx_st* ctx_ = nullptr;
  bool failed_ = false;
};

}  // namespace pelvaro::updater
