/*
 * Forwards the sync commands to the worker's trigger channel, push status and transport, and to
 * the outbox counts in the database.
 */
#include "sync/sync_commands.hpp"

#include "db/try.hpp"
#include "sync/outbox_repository.hpp"
#include "sync/push_status.hpp"
#include "sync/sync_transport.hpp"
#include "sync/trigger_channel.hpp"

namespace pelvaro::sync {

bool trigger_sync(SyncWorkerHandle& worker) {
  (void)worker.trigger_sender->send();
  return true;
}

db::DbResult<OutboxStats> get_outbox_stats(const db::DbState& db, SyncWorkerHandle& worker) {
  auto stats = TRY(pooled_outbox_stats(db));
  if (worker.status) {
    if (auto failing = worker.status->last_failure()) stats.last_error = std::move(failing);
  }
  return stats;
}

bool get_sync_online_status(SyncWorkerHandle& worker) { return worker.transport->is_online(); }

bool set_sync_online_status(SyncWorkerHandle& worker, bool online) {
  worker.transport->set_online(online);
  // Asked back from the transport instead of echoing `online`, because a transport may ignore the
  // switch.
  return worker.transport->is_online();
}

}  // namespace pelvaro::sync
