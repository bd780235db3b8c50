#pragma once
// A URL read by libcurl's URL API: parsed once, its parts read back, its host
// replaced. Each part comes back as libcurl gives it (none when the URL has
// no such part or libcurl refuses to give it).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

using CURLU = struct Curl_URL;

namespace pelvaro::platform {

// Which schemes a parse accepts.
enum class UrlSchemes {
  Supported,  // only those this libcurl speaks
  Any,        // any scheme at all
  Guessed,    // as Supported; a URL without one gets a scheme guessed from its host
};

class UrlParts {
 public:
  // None when libcurl refuses the text (or cannot make its handle).
  static std::optional<UrlParts> parse(std::string_view text, UrlSchemes schemes);

  std::optional<std::string> scheme() const;
  std::optional<std::string> host() const;
  // The whole URL in libcurl's normal form.
  std::optional<std::string> url() const;
  // False when libcurl refuses the host.
  [[nodiscard]] bool set_host(std::string_view host);

 private:
  struct Free {
    void operator()(CURLU* h) const;
  };
  explicit UrlParts(std::unique_ptr<CURLU, Free> h) : h_(std::move(h)) {}
  std::unique_ptr<CURLU, Free> h_;
};

}  // namespace pelvaro::platform
