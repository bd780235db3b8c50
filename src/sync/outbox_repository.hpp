#pragma once
// The outbox: the insert the business transactions make inside their own
// transaction, the pending batch for the sync worker, marking delivered
// events, counting failed deliveries up to the dead-letter state, and the
// counts by status. This module never deletes a row.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "json/types/sale_types.hpp"

namespace pelvaro::sync {

// Stored in `status` as these upper-case words. Nothing writes FAILED; the
// table accepts it and the counts include it.
enum class OutboxStatus { Pending, Synced, Failed, DeadLetter };

std::string_view outbox_status_text(OutboxStatus status);

// What an insert does with an event whose id or idempotency key is stored.
enum class OutboxConflict { Fail, Ignore };

// Writes the event row as given (every column) on the caller's connection,
// inside the caller's transaction. Answers whether a row was written: false
// only when an existing event made OutboxConflict::Ignore skip it.
[[nodiscard]] db::DbResult<bool> insert_outbox_event(db::Connection& conn, const OutboxEvent& event,
                                       OutboxConflict on_conflict = OutboxConflict::Fail);

// A new event of a business transaction: PENDING, no delivery attempt yet,
// written on the caller's connection inside the caller's transaction (the
// event and the change it reports commit together). Answers the stored row.
struct NewOutboxEvent {
  std::string event_id;
  std::string idempotency_key;
  std::string aggregate_type;
  std::string aggregate_id;
  std::string payload;
  std::int64_t created_at = 0;
};
[[nodiscard]] db::DbResult<OutboxEvent> enqueue_outbox_event(db::Connection& conn, NewOutboxEvent event);

// The event stored under an idempotency key, if any.
[[nodiscard]] db::DbResult<std::optional<OutboxEvent>> find_outbox_event(db::Connection& conn,
                                                                        std::string_view idempotency_key);

// The oldest pending events, at most `limit` (created_at ascending, then the
// order in which they were written).
[[nodiscard]] db::DbResult<std::vector<OutboxEvent>> fetch_pending_outbox_events(db::Connection& conn, std::int64_t limit);

// Marks the events delivered, all or none, with one synced_at. An empty list
// touches nothing; an id without a row changes nothing. Writer connection only.
[[nodiscard]] db::DbResult<void> mark_outbox_synced(db::Connection& conn, const std::vector<std::string>& event_ids,
                                      std::int64_t synced_at);

// Counts one failed delivery of one event: retry_count + 1, last_error, and
// DEAD_LETTER once the count reaches max_attempts (else PENDING). A missing
// event fails with the no-row error and writes nothing. Writer connection only.
[[nodiscard]] db::DbResult<OutboxStatus> record_outbox_failure(db::Connection& conn, const std::string& event_id,
                                                 const std::string& error_text, std::uint32_t max_attempts);

// record_outbox_failure for each (event id, error text) in one transaction,
// so a batch refused event by event costs the writer one commit. An event
// without a row is passed over.
struct OutboxFailure {
  std::string event_id;
  std::string error_text;
};
[[nodiscard]] db::DbResult<void> record_outbox_failures(db::Connection& conn, const std::vector<OutboxFailure>& failures,
                                                        std::uint32_t max_attempts);

// Sets back to PENDING (no attempt counted) the dead letters an earlier
// build made of the endpoint's own refusals (401, 403, 404, told by their
// stored error), once for the file: a `_system_meta` row marks it done.
// Answers how many were set back. Writer connection only.
[[nodiscard]] db::DbResult<std::int64_t> revive_endpoint_dead_letters(db::Connection& conn, std::int64_t now);

// Events counted by status; total_count is every row. last_error is the
// error of the newest dead letter, if there is one.
[[nodiscard]] db::DbResult<OutboxStats> outbox_stats(db::Connection& conn);

// The reads above on a leased pool connection.
[[nodiscard]] db::DbResult<std::vector<OutboxEvent>> pooled_pending_outbox_events(const db::DbState& db, std::int64_t limit);
[[nodiscard]] db::DbResult<OutboxStats> pooled_outbox_stats(const db::DbState& db);

}  // namespace pelvaro::sync
