/*
 * Turns an address of the program's own origin into a file of the embedded table. app_origin_path
 * takes the path out of the address, and serve_asset decodes it, tries the candidate keys in turn
 * and fills in the type and, for HTML, the content security policy. The type and the policy follow
 * the key that answered, not the path that was asked for.
 */
#include "shell/asset_serving.hpp"

#include <optional>

#include "platform/log.hpp"
#include "shell/app_config.hpp"

namespace pelvaro::shell {
namespace {

// Paths longer than this are no file of ours.
constexpr std::size_t kMaxPath = 1024;

// Answers -1 for a character that is no hex digit, which percent_decode takes as a sign to leave
// the text alone.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // "%20" gives 2 * 16 + 0 = 32, a blank. An incomplete or malformed escape such as "%2" or
    // "%zz" is copied as it stands, and "+" is not turned into a blank.
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// Only `s` is folded to lower case, and only its ASCII letters, so the suffix must be given in
// lower case.
bool ends_with_ci(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = s[s.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

}  // namespace

std::string content_type_for(std::string_view key) {
  struct Kind {
    std::string_view ext, type;
  };
  static constexpr Kind kinds[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json"}, {".webmanifest", "application/manifest+json"},
      {".png", "image/png"}, {".ico", "image/x-icon"}, {".svg", "image/svg+xml"},
      {".webp", "image/webp"}, {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".gif", "image/gif"},
      {".wav", "audio/wav"}, {".mp3", "audio/mpeg"}, {".woff2", "font/woff2"}, {".woff", "font/woff"},
      {".ttf", "font/ttf"}, {".txt", "text/plain; charset=utf-8"}, {".map", "application/json"},
      {".wasm", "application/wasm"},
  };
  for (const auto& k : kinds) {
    if (ends_with_ci(key, k.ext)) return std::string(k.type);
  }
  return "application/octet-stream";
}

std::optional<std::string> app_origin_path(std::string_view uri) {
  if (!uri.starts_with(kAppOrigin)) return std::nullopt;
  std::string_view rest = uri.substr(kAppOrigin.size());
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return std::nullopt;
  const std::size_t cut = rest.find_first_of("?#");
  if (cut != std::string_view::npos) rest = rest.substr(0, cut);
  return std::string(rest.empty() ? "/" : rest);
}

AssetResponse serve_asset(const AssetProvider& assets, std::string_view path) {
  std::string key;
  if (path.size() <= kMaxPath) {
    key = percent_decode(path);
    // Checked after decoding, since "%00" becomes a zero byte only then. A cleared key leads to
    // the start page, not to an error.
    if (key.find('\0') != std::string::npos || key.size() > kMaxPath) key.clear();
  }
  // One slash goes from each end: "/sales/" becomes "sales", and "/" becomes empty and so the
  // start page.
  if (key.ends_with('/')) key.pop_back();
  if (key.starts_with('/')) key.erase(0, 1);
  if (key.empty()) key = "index.html";

  // For "sales" these are "sales", "sales.html", "sales/index.html" and "index.html". The first
  // one that unpacks wins, so the error answer below comes only when "index.html" cannot be read
  // either.
  const std::string candidates[] = {key, key + ".html", key + "/index.html", "index.html"};
  AssetResponse r;
  for (const auto& c : candidates) {
    if (auto bytes = assets.get(c)) {
      r.key = c.starts_with('/') ? c : "/" + c;
      r.body = std::move(*bytes);
      break;
    }
    platform::logger("pelvaro_pos::assets")->debug("ön yüz dosyası yok: {}", c);
  }
  if (r.key.empty()) {
    platform::logger("pelvaro_pos::assets")->error("ön yüz dosyası bulunamadı: {}", key);
    r.status = 404;
    r.content_type = "text/plain; charset=utf-8";
    r.body = "Dosya bulunamadı";
    return r;
  }
  r.content_type = content_type_for(r.key);
  // The hashes are those of the document that answered, so a page route served by "/index.html"
  // gets the policy of "/index.html".
  if (ends_with_ci(r.key, ".html")) {
    r.headers.emplace_back("Content-Security-Policy", content_security_policy(assets.csp_hashes(r.key)));
  }
  return r;
}

}  // namespace pelvaro::shell
