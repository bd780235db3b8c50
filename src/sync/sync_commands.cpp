#include "sync/sync_commands.hpp"

#include "sync/outbox_repository.hpp"
#include "sync/sync_transport.hpp"
#include "sync/trigger_channel.hpp"

namespace pelvaro::sync {

bool trigger_sync(SyncWorkerHandle& worker) {
  (void)worker.trigger_sender->send();
  return true;
}

db::DbResult<OutboxStats> get_outbox_stats(const db::DbState& db) { return pooled_outbox_stats(db); }

bool get_sync_online_status(SyncWorkerHandle& worker) { return worker.transport->is_online(); }

bool set_sync_online_status(SyncWorkerHandle& worker, bool online) {
  worker.transport->set_online(online);
  return worker.transport->is_online();
}

}  // namespace pelvaro::sync
