#include "sync/outbox_repository.hpp"

#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "queries/runner.hpp"

namespace pelvaro::sync {
namespace {

constexpr std::string_view kInsert =
    "INSERT INTO outbox_events (event_id, idempotency_key, aggregate_type, aggregate_id, payload, status, "
    "retry_count, last_error, created_at, synced_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
constexpr std::string_view kInsertOrIgnore =
    "INSERT OR IGNORE INTO outbox_events (event_id, idempotency_key, aggregate_type, aggregate_id, payload, "
    "status, retry_count, last_error, created_at, synced_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";

// rowid breaks ties of created_at: events of one second leave in the order
// they were written. The (status, created_at) index still serves the scan.
constexpr std::string_view kFetchPending =
    "SELECT event_id, idempotency_key, aggregate_type, aggregate_id, payload, status, retry_count, "
    "last_error, created_at, synced_at FROM outbox_events WHERE status = 'PENDING' "
    "ORDER BY created_at ASC, rowid ASC LIMIT ?1";

constexpr std::string_view kByKey =
    "SELECT event_id, idempotency_key, aggregate_type, aggregate_id, payload, status, retry_count, "
    "last_error, created_at, synced_at FROM outbox_events WHERE idempotency_key = ?1";

constexpr std::string_view kMarkSynced =
    "UPDATE outbox_events SET status = 'SYNCED', synced_at = ?1 WHERE event_id = ?2;";

constexpr std::string_view kRetryCount = "SELECT retry_count FROM outbox_events WHERE event_id = ?1;";

constexpr std::string_view kRecordFailure =
    "UPDATE outbox_events SET retry_count = ?1, last_error = ?2, status = ?3 WHERE event_id = ?4;";

constexpr std::string_view kRevivedKey = "outbox_endpoint_dead_letters_revived";
constexpr std::string_view kRevivedMark = "SELECT 1 FROM _system_meta WHERE key = ?1;";
constexpr std::string_view kRevive =
    "UPDATE outbox_events SET status = 'PENDING', retry_count = 0 WHERE status = 'DEAD_LETTER' AND "
    "(last_error LIKE 'Sunucu HTTP 401 %' OR last_error LIKE 'Sunucu HTTP 403 %' OR "
    "last_error LIKE 'Sunucu HTTP 404 %');";
constexpr std::string_view kMarkRevived =
    "INSERT OR REPLACE INTO _system_meta (key, value, updated_at) VALUES (?1, ?2, ?3);";

constexpr std::string_view kStats = "SELECT status, COUNT(*) FROM outbox_events GROUP BY status;";

// The (status, created_at) index read backwards; rowid breaks ties as in the fetch.
constexpr std::string_view kNewestDeadLetterError =
    "SELECT last_error FROM outbox_events WHERE status = 'DEAD_LETTER' AND last_error IS NOT NULL "
    "ORDER BY created_at DESC, rowid DESC LIMIT 1";

[[nodiscard]] db::DbResult<OutboxEvent> read_event(const queries::Row& row) {
  OutboxEvent e;
  e.event_id = TRY(row.text(0));
  e.idempotency_key = TRY(row.text(1));
  e.aggregate_type = TRY(row.text(2));
  e.aggregate_id = TRY(row.text(3));
  e.payload = TRY(row.text(4));
  e.status = TRY(row.text(5));
  e.retry_count = static_cast<std::uint32_t>(TRY(row.integer(6)));  // low 32 bits
  e.last_error = TRY(row.opt_text(7));
  e.created_at = TRY(row.integer(8));
  e.synced_at = TRY(row.opt_integer(9));
  return e;
}

}  // namespace

std::string_view outbox_status_text(OutboxStatus status) {
  switch (status) {
    case OutboxStatus::Pending: return "PENDING";
    case OutboxStatus::Synced: return "SYNCED";
    case OutboxStatus::Failed: return "FAILED";
    case OutboxStatus::DeadLetter: return "DEAD_LETTER";
  }
  return "PENDING";
}

db::DbResult<bool> insert_outbox_event(db::Connection& conn, const OutboxEvent& event, OutboxConflict on_conflict) {
  const std::int64_t written = TRY(db::execute_changes(
      conn, on_conflict == OutboxConflict::Ignore ? kInsertOrIgnore : kInsert, event.event_id, event.idempotency_key,
      event.aggregate_type, event.aggregate_id, event.payload, event.status, std::int64_t{event.retry_count},
      event.last_error, event.created_at, event.synced_at));
  return written > 0;
}

[[nodiscard]] db::DbResult<OutboxEvent> enqueue_outbox_event(db::Connection& conn, NewOutboxEvent e) {
  OutboxEvent event;
  event.event_id = std::move(e.event_id);
  event.idempotency_key = std::move(e.idempotency_key);
  event.aggregate_type = std::move(e.aggregate_type);
  event.aggregate_id = std::move(e.aggregate_id);
  event.payload = std::move(e.payload);
  event.status = std::string(outbox_status_text(OutboxStatus::Pending));
  event.created_at = e.created_at;
  TRY(insert_outbox_event(conn, event));
  return event;
}

db::DbResult<std::optional<OutboxEvent>> find_outbox_event(db::Connection& conn, std::string_view idempotency_key) {
  return queries::or_absent(queries::query_row(conn, kByKey, read_event, idempotency_key));
}

db::DbResult<std::vector<OutboxEvent>> fetch_pending_outbox_events(db::Connection& conn, std::int64_t limit) {
  return queries::query_list(conn, kFetchPending, read_event, limit);
}

db::DbResult<void> mark_outbox_synced(db::Connection& conn, const std::vector<std::string>& event_ids,
                                      std::int64_t synced_at) {
  if (event_ids.empty()) return {};
  auto tx = TRY(db::Transaction::begin(conn));
  for (const auto& id : event_ids) {
    auto stmt = TRY(conn.prepare_cached(kMarkSynced));
    TRY_VOID(stmt.bind_all(synced_at, id));
    TRY_VOID(stmt.run());
  }
  return tx.commit();
}

db::DbResult<OutboxStatus> record_outbox_failure(db::Connection& conn, const std::string& event_id,
                                                 const std::string& error_text, std::uint32_t max_attempts) {
  std::uint32_t count = 0;
  {
    auto stmt = TRY(conn.prepare_cached(kRetryCount));
    TRY_VOID(stmt.bind_all(event_id));
    if (!TRY(stmt.step())) return std::unexpected(db::DbError::no_rows());
    count = static_cast<std::uint32_t>(TRY(queries::Row(stmt).integer(0)));
  }
  count += 1;  // unsigned 32-bit, as the column's reader keeps it
  const OutboxStatus status = count < max_attempts ? OutboxStatus::Pending : OutboxStatus::DeadLetter;
  auto stmt = TRY(conn.prepare_cached(kRecordFailure));
  TRY_VOID(stmt.bind_all(static_cast<std::int64_t>(count), error_text, outbox_status_text(status), event_id));
  TRY_VOID(stmt.run());
  return status;
}

db::DbResult<void> record_outbox_failures(db::Connection& conn, const std::vector<OutboxFailure>& failures,
                                          std::uint32_t max_attempts) {
  if (failures.empty()) return {};
  auto tx = TRY(db::Transaction::begin(conn));
  for (const auto& f : failures) {
    auto counted = record_outbox_failure(conn, f.event_id, f.error_text, max_attempts);
    if (!counted && !counted.error().is_no_rows()) return std::unexpected(counted.error());
  }
  return tx.commit();
}

db::DbResult<std::int64_t> revive_endpoint_dead_letters(db::Connection& conn, std::int64_t now) {
  auto tx = TRY(db::Transaction::begin(conn));
  {
    auto mark = TRY(conn.prepare_cached(kRevivedMark));
    TRY_VOID(mark.bind_all(kRevivedKey));
    if (TRY(mark.step())) return std::int64_t{0};
  }
  const std::int64_t revived = TRY(db::execute_changes(conn, kRevive));
  TRY_VOID(db::execute(conn, kMarkRevived, kRevivedKey, std::to_string(revived), now));
  TRY_VOID(tx.commit());
  return revived;
}

db::DbResult<OutboxStats> outbox_stats(db::Connection& conn) {
  auto groups = TRY(queries::query_list(
      conn, kStats,
      [](const queries::Row& row) -> db::DbResult<std::pair<std::string, std::int64_t>> {
        return std::pair{TRY(row.text(0)), TRY(row.integer(1))};
      }));
  OutboxStats stats;
  for (const auto& [status, count] : groups) {
    stats.total_count += count;
    if (status == "PENDING") {
      stats.pending_count = count;
    } else if (status == "SYNCED") {
      stats.synced_count = count;
    } else if (status == "FAILED") {
      stats.failed_count = count;
    } else if (status == "DEAD_LETTER") {
      stats.dead_letter_count = count;
    }
  }
  if (stats.dead_letter_count > 0) {
    stats.last_error = TRY(queries::or_absent(queries::query_row(
        conn, kNewestDeadLetterError, [](const queries::Row& row) { return row.text(0); })));
  }
  return stats;
}

db::DbResult<std::vector<OutboxEvent>> pooled_pending_outbox_events(const db::DbState& db, std::int64_t limit) {
  return queries::pooled(db, [&](db::Connection& c) { return fetch_pending_outbox_events(c, limit); });
}

db::DbResult<OutboxStats> pooled_outbox_stats(const db::DbState& db) {
  return queries::pooled(db, [](db::Connection& c) { return outbox_stats(c); });
}

}  // namespace pelvaro::sync
