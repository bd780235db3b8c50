/*
 * Fetches the manifest, compares its version with the installed one and fills the result for the
 * caller. The first step that fails ends the check with its own error text.
 */
#include "updater/update_check.hpp"

#include "updater/release_manifest.hpp"
#include "updater/release_version.hpp"
#include "updater/sha256_digest.hpp"
#include "updater/update_http_client.hpp"
#include "updater/update_settings.hpp"
#include "db/try.hpp"

namespace pelvaro::updater {

[[nodiscard]] std::expected<UpdateCheckResult, std::string> check_app_update() {
  auto client = TRY(UpdateHttpClient::build(kCheckTimeout));
  auto manifest = TRY(fetch_release_manifest(client));

  UpdateCheckResult r;
  r.current_version = std::string(kInstalledVersion);
  r.latest_version = display_version(manifest.version);
  // Suffixes do not count: "1.2.0-beta" is not newer than an installed 1.2.0, though
  // latest_version still shows the suffix.
  r.update_available = is_newer_version(r.latest_version, kInstalledVersion);
  r.download_url = manifest.url;
  auto digest = TRY(normalize_sha256_digest(manifest.sha256));
  r.sha256 = std::move(digest);
  r.size_bytes = manifest.size;
  r.published_at = manifest.published_at;
  r.release_notes = manifest.release_notes;
  // A manifest that leaves this out describes an optional update.
  r.mandatory = manifest.mandatory.value_or(false);
  return r;
}

}  // namespace pelvaro::updater
