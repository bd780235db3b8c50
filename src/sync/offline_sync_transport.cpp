#include "sync/offline_sync_transport.hpp"

namespace pelvaro::sync {

PushResult OfflineSyncTransport::push_events(std::span<const OutboxEvent>) {
  if (online_.load()) return {};
  return std::unexpected(PushFailure{kOfflineRefusal, PushFailureKind::NoAnswer});
}

}  // namespace pelvaro::sync
