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

// The counts by status, with the failure of the worker's latest push while
// it fails, else the newest dead letter's error.
[[nodiscard]] db::DbResult<OutboxStats> get_outbox_stats(const db::DbState& db, SyncWorkerHandle& worker);

// Always true for the HTTP transport; the switch of the offline transport.
bool get_sync_online_status(SyncWorkerHandle& worker);
// Sets the switch, then answers it as get_sync_online_status does.
bool set_sync_online_status(SyncWorkerHandle& worker, bool online);

}  // namespace pelvaro::sync
