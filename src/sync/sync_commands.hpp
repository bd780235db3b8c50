#pragma once
// The bodies of the sync commands: the manual trigger, the outbox counts and
// the transport's online switch.
#include "db/db_state.hpp"
#include "json/types/sale_types.hpp"
#include "sync/sync_worker_handle.hpp"

namespace pelvaro::sync {

// Queues one trigger (waiting while 10 are queued) and answers true without
// waiting for the cycle; also true when the worker no longer receives.
bool trigger_sync(SyncWorkerHandle& worker);

[[nodiscard]] db::DbResult<OutboxStats> get_outbox_stats(const db::DbState& db);

// Always true for the HTTP transport; the switch of the offline transport.
bool get_sync_online_status(SyncWorkerHandle& worker);
// Sets the switch, then answers it as get_sync_online_status does.
bool set_sync_online_status(SyncWorkerHandle& worker, bool online);

}  // namespace pelvaro::sync
