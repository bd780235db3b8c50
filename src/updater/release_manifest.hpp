#pragma once
// The release manifest at the updater's fixed address: fetched, read by the
// strict record rules and checked (package address, digest, version).
#include <expected>
#include <string>
#include <string_view>

#include "json/types/update_types.hpp"
#include "updater/update_http_client.hpp"

namespace pelvaro::updater {

// One JSON value (object or seven-element array), nothing but white space
// after it; the error is the reader's own text with its position.
[[nodiscard]] std::expected<ReleaseManifest, std::string> parse_release_manifest(std::string_view body);

// GET the manifest with "Cache-Control: no-cache" and check it; the manifest
// keeps its texts unchanged. The error is the whole Turkish answer.
[[nodiscard]] std::expected<ReleaseManifest, std::string> fetch_release_manifest(UpdateHttpClient& client);

// "404 Not Found"
std::string status_text(long status);

}  // namespace pelvaro::updater
