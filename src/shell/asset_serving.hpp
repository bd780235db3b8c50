#pragma once
// Answers a web view's request for the program's own origin
// (pelvaro://localhost/…) from the embedded table only: the path is
// percent-decoded and looked up as it is, with ".html", with "/index.html",
// and at last as "index.html", so every page route reloads the application.
// Nothing here touches the file system.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/asset_provider.hpp"

namespace pelvaro::shell {

inline constexpr std::string_view kAppOrigin = "pelvaro://localhost";

struct AssetResponse {
  int status = 200;
  std::string key;  // the table key that answered ("" for an error)
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;  // beside the content type
  std::string body;
};

// `path` is the request's path, as sent (percent-encoded, no query).
AssetResponse serve_asset(const AssetProvider& assets, std::string_view path);

// The path of a pelvaro://localhost/ address (query and fragment cut off);
// nothing when the address is of another origin.
std::optional<std::string> app_origin_path(std::string_view uri);

std::string content_type_for(std::string_view key);

}  // namespace pelvaro::shell
