/*
 * Downloads the manifest into memory under a size limit, parses it and checks the fields the
 * updater relies on. The receiver's callbacks record the status and the body while the request
 * runs; the way the request ended then selects the error text or lets parsing begin. A manifest is
 * returned only after its address, digest and version have all been accepted.
 */
#include "updater/release_manifest.hpp"

#include <fmt/format.h>

#include "json/json.hpp"
#include "platform/http_text.hpp"
#include "updater/release_version.hpp"
#include "updater/sha256_digest.hpp"
#include "updater/update_messages.hpp"
#include "updater/update_settings.hpp"
#include "updater/update_url.hpp"
#include "db/try.hpp"

namespace pelvaro::updater {

std::string status_text(long status) { return platform::status_with_reason(status); }

[[nodiscard]] std::expected<ReleaseManifest, std::string> parse_release_manifest(std::string_view body) {
  return json::read_straight<ReleaseManifest>(body);
}

[[nodiscard]] std::expected<ReleaseManifest, std::string> fetch_release_manifest(UpdateHttpClient& client) {
  auto address = TRY(validate_update_url(kManifestUrl));

  long status = 0;
  std::string body;
  bool too_big = false;
  // The callbacks write to the locals above by reference, so those must outlive the get call.
  Receiver receiver{
      .on_head =
          [&](const ResponseHead& head) {
            status = head.status;
            return status >= 200 && status <= 299;
          },
      .on_data =
          [&](std::string_view piece) {
            // Subtracting from the limit cannot wrap, as body never grows past it. With a limit of
            // 100 and 90 bytes held, a piece of 10 fits and one of 11 stops the transfer.
            if (piece.size() > kMaxManifestBytes - body.size()) {
              too_big = true;
              return false;
            }
            body.append(piece);
            return true;
          },
  };
  const RequestResult r = client.get(address, {"Cache-Control: no-cache"}, receiver);
  switch (r.end) {
    case RequestEnd::NoAnswer:
      return std::unexpected(fmt::format("{}{}", msg::kServerUnreachable, r.error));
    case RequestEnd::BodyBroken:
      return std::unexpected(fmt::format("{}{}", msg::kManifestUnreadable, r.error));
    case RequestEnd::Stopped:
      // Either callback can stop the request; too_big tells an oversized body from a refused
      // status.
      if (too_big) {
        return std::unexpected(
            fmt::format("{}yanıt gövdesi {} baytı aşıyor", msg::kManifestUnreadable, kMaxManifestBytes));
      }
      return std::unexpected(fmt::format("{}{}).", msg::kManifestStatusStart, status_text(status)));
    case RequestEnd::Complete:
      break;
  }

  auto manifest = parse_release_manifest(body);
  if (!manifest) return std::unexpected(fmt::format("{}{}", msg::kManifestUnreadable, manifest.error()));
  TRY_VOID(validate_update_url(manifest->url));
  // Only checked here: the normalized form is dropped, so users of the manifest must normalize the
  // digest again.
  if (auto digest = normalize_sha256_digest(manifest->sha256); !digest) {
    return std::unexpected(std::move(digest).error());
  }
  if (!parse_release_version(manifest->version)) return std::unexpected(std::string(msg::kBadVersion));
  return manifest;
}

}  // namespace pelvaro::updater
