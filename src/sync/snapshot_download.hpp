#pragma once
// Downloading a catalog package: the address check (HTTPS to one of the
// catalog hosts only, also for every redirect) and the transfer with libcurl,
// capped while the bytes arrive.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "db/error.hpp"

namespace pelvaro::sync {

// The catalog hosts: two domains, each bare and with "www." in front.
struct CatalogHostConfig {
  std::array<std::string_view, 4> hosts;
  std::string_view display_domain;  // named in the refusal text
};
const CatalogHostConfig& catalog_host_config();

inline constexpr std::size_t kMaxSnapshotDownloadBytes = 104'857'600;  // 100 MiB

// Trims and parses the address and checks its scheme and host. The answer is
// the address as parsed, ready for the request.
//   Validation "Geçersiz snapshot URL biçimi"
//   Validation "Güvenlik nedeniyle yalnızca {domain} HTTPS katalog paketleri indirilebilir."
[[nodiscard]] db::DbResult<std::string> check_snapshot_url(std::string_view url_text);

// One GET of an address that passed check_snapshot_url; redirects are
// followed only to addresses that pass it too. The answer is the body.
//   Internal "Snapshot indirilemedi: {}"            (no answer, TLS, refused redirect)
//   Internal "Snapshot sunucusu hata döndürdü: HTTP {}"
//   Internal "Snapshot baytları okunamadı: {}"
//   Validation "Snapshot boyutu güvenlik sınırını aşıyor."  (over max_bytes)
[[nodiscard]] db::DbResult<std::string> download_snapshot(const std::string& url,
                                            std::size_t max_bytes = kMaxSnapshotDownloadBytes);

}  // namespace pelvaro::sync
