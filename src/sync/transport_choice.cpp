/*
 * Picks the transport from the environment: an address with visible text goes to the HTTP
 * transport, and an unset or blank one ends in an offline transport.
 */
#include "sync/transport_choice.hpp"

#include "platform/data_dir.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "sync/http_sync_transport.hpp"
#include "sync/offline_sync_transport.hpp"

namespace pelvaro::sync {

std::shared_ptr<SyncTransport> sync_transport_from_environment() {
  auto url = platform::env_utf8("PELVARO_SYNC_URL");
  // An unset address falls back without a log line; only a blank one is warned about.
  if (!url) return std::make_shared<OfflineSyncTransport>();
  if (platform::is_blank(*url)) {
    platform::logger("pelvaro_pos::sync::sync_worker")
        ->warn("PELVARO_SYNC_URL boş; olaylar çevrimdışı aktarımla bekletilecek");
    return std::make_shared<OfflineSyncTransport>();
  }
  return new_http_sync_transport(*url, platform::env_utf8("PELVARO_SYNC_TOKEN"));
}

}  // namespace pelvaro::sync
