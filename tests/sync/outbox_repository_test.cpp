/*
 * Tests the outbox queries against the fixture's database: fetching pending events, marking them
 * synced, recording failed attempts and counting by status, and then the JSON text a push sends.
 * Rows are planted with raw SQL, the repository call reads through the pool or runs as a job on
 * the writer, and for the writes raw SQL reads the outcome back, so the check does not lean on the
 * repository's own reading. Expected errors are compared as the full displayed text.
 */
#include <gtest/gtest.h>

#include "json/json.hpp"
#include "support/db_fixture.hpp"
#include "sync/outbox_repository.hpp"
#include "sync/sync_transport.hpp"
#include "sync_test_support.hpp"

namespace pelvaro::sync {
namespace {

class OutboxRepositoryTest : public test::DbFixture {
 protected:
  // Runs a job on the writer, as the sync worker does.
  template <class F>
  auto write(F f) {
    // The tests query the table as soon as this returns, so they depend on the job having finished
    // by then.
    return state().write(std::move(f));
  }
  // A failed fetch is recorded as a test failure and turned into an empty list, so the test runs
  // on. A test that expects the failure has to call pooled_pending_outbox_events itself.
  std::vector<OutboxEvent> fetch(std::int64_t limit) {
    auto r = pooled_pending_outbox_events(state(), limit);
    EXPECT_TRUE(r) << r.error().display();
    return r ? *r : std::vector<OutboxEvent>{};
  }
  OutboxStats stats() {
    auto r = pooled_outbox_stats(state());
    EXPECT_TRUE(r) << r.error().display();
    return r ? *r : OutboxStats{};
  }
};

// Keeps the order of the events, so comparing the result checks the order as well as the
// selection.
std::vector<std::string> ids_of(const std::vector<OutboxEvent>& events) {
  std::vector<std::string> ids;
  for (const auto& e : events) ids.push_back(e.event_id);
  return ids;
}

// Rows with equal created_at must come out as they were inserted. b2 goes in before b1, both at
// 200, so a tie broken by event id would give b1 first and fail.
TEST_F(OutboxRepositoryTest, FetchGivesTheOldestPendingFirstWithTiesInWriteOrder) {
  EXPECT_TRUE(fetch(50).empty());
  // The rows that are not pending have the oldest times (50, 10 and 20), so a fetch without the
  // status filter would put them ahead of a.
  exec(test::insert_event_sql("c", 300) + test::insert_event_sql("a", 100) + test::insert_event_sql("b2", 200) +
       test::insert_event_sql("b1", 200) + test::insert_event_sql("s", 50, 0, "SYNCED") +
       test::insert_event_sql("d", 10, 5, "DEAD_LETTER") + test::insert_event_sql("f", 20, 1, "FAILED"));
  // A limit of 0 means no rows, not an unlimited fetch.
  EXPECT_TRUE(fetch(0).empty());
  EXPECT_EQ(ids_of(fetch(50)), (std::vector<std::string>{"a", "b2", "b1", "c"}));
  // The limit cuts between the two rows at 200, so the tie has to be settled before the limit
  // applies.
  EXPECT_EQ(ids_of(fetch(2)), (std::vector<std::string>{"a", "b2"}));

  // at(0) throws on an empty list, so a failed fetch ends the test here instead of reading past
  // the end.
  auto a = fetch(1).at(0);
  EXPECT_EQ(a.idempotency_key, "SALE:a");
  EXPECT_EQ(a.aggregate_type, "SALE");
  EXPECT_EQ(a.aggregate_id, "sale-a");
  // The payload comes back character for character, with its inner backslashes and quotes
  // untouched.
  EXPECT_EQ(a.payload, R"({"id":"sale-a","note":"a \"quoted\" word"})");
  EXPECT_EQ(a.status, "PENDING");
  EXPECT_EQ(a.retry_count, 0u);
  EXPECT_EQ(a.last_error, std::nullopt);
  EXPECT_EQ(a.created_at, 100);
  EXPECT_EQ(a.synced_at, std::nullopt);
}

// Row a is readable and comes first, yet the caller gets an error and no partial list.
TEST_F(OutboxRepositoryTest, FetchFailsWholeOnARowOfTheWrongType) {
  exec(test::insert_event_sql("a", 100) + test::insert_event_sql("b", 200));
  // SQLite keeps text that is no number as text even in a column meant for integers, which is how
  // such a row can exist.
  exec("UPDATE outbox_events SET retry_count = 'zwei' WHERE event_id = 'b'");
  auto r = pooled_pending_outbox_events(state(), 50);
  ASSERT_FALSE(r);
  // The index counts from 0, so retry_count is the seventh selected column; reordering the SELECT
  // changes this text.
  EXPECT_EQ(r.error().display(), "SQLite Veritabanı Hatası: Invalid column type Text at index: 6, name: retry_count");
}

TEST_F(OutboxRepositoryTest, MarkSyncedChangesOnlyTheGivenIdsAndToleratesMissingOnes) {
  exec(test::insert_event_sql("a", 1, 2) + test::insert_event_sql("b", 2) + test::insert_event_sql("c", 3));
  exec("UPDATE outbox_events SET last_error = 'eski' WHERE event_id = 'a'");
  auto none = write([](db::Connection& c) {
    // The job starts outside a transaction, so a repository function whose writes must hold
    // together has to open its own.
    EXPECT_FALSE(c.in_transaction());
    return mark_outbox_synced(c, {}, 99);
  });
  ASSERT_TRUE(none);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM outbox_events WHERE status = 'PENDING'"), 3);

  // The id without a row neither fails the call nor keeps c, which follows it, from being marked.
  auto r = write([](db::Connection& c) { return mark_outbox_synced(c, {"a", "gone", "c"}, 1700000000); });
  ASSERT_TRUE(r) << r.error().display();
  // In SQLite, joining a NULL with || gives NULL, and group_concat skips NULLs; without IFNULL the
  // unsynced b would vanish from the text.
  EXPECT_EQ(query_text("SELECT group_concat(event_id || ':' || status || ':' || IFNULL(synced_at, '-'), ' ') FROM "
                       "(SELECT * FROM outbox_events ORDER BY event_id)"),
            "a:SYNCED:1700000000 b:PENDING:- c:SYNCED:1700000000");
  // Counts and the last error stay as they were.
  EXPECT_EQ(query_text("SELECT retry_count || ':' || last_error FROM outbox_events WHERE event_id = 'a'"), "2:eski");
}

TEST_F(OutboxRepositoryTest, RecordFailureCountsUpToTheDeadLetter) {
  struct Case {
    std::int64_t retry_before;
    std::uint32_t max_attempts;
    OutboxStatus expected;
    std::int64_t retry_after;
    const char* stored_status;
  };
  // The status follows the count after this failure: 3 of 5 becomes 4 and stays pending, 4 of 5
  // becomes 5 and is a dead letter. With a maximum of 1 the first failure is already the last.
  const Case cases[] = {
      {0, 5, OutboxStatus::Pending, 1, "PENDING"},
      {3, 5, OutboxStatus::Pending, 4, "PENDING"},
      {4, 5, OutboxStatus::DeadLetter, 5, "DEAD_LETTER"},
      {0, 1, OutboxStatus::DeadLetter, 1, "DEAD_LETTER"},
  };
  for (const auto& c : cases) {
    // Leaves a single row per case, so the queries below need no WHERE.
    exec("DELETE FROM outbox_events");
    exec(test::insert_event_sql("e", 1, c.retry_before));
    auto r = write([&](db::Connection& conn) {
      return record_outbox_failure(conn, "e", "Sunucu HTTP 503 Service Unavailable döndürdü: ", c.max_attempts);
    });
    ASSERT_TRUE(r) << r.error().display();
    EXPECT_EQ(*r, c.expected) << c.retry_before << "/" << c.max_attempts;
    EXPECT_EQ(query_int("SELECT retry_count FROM outbox_events"), c.retry_after);
    EXPECT_EQ(query_text("SELECT status FROM outbox_events"), c.stored_status);
    EXPECT_EQ(query_text("SELECT last_error FROM outbox_events"), "Sunucu HTTP 503 Service Unavailable döndürdü: ");
  }
}

TEST_F(OutboxRepositoryTest, RecordFailureForAMissingEventFailsAndWritesNothing) {
  exec(test::insert_event_sql("e", 1));
  // The single form treats a missing id as an error, while record_outbox_failures passes over it.
  auto r = write([](db::Connection& c) { return record_outbox_failure(c, "missing", "x", 5); });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "SQLite Veritabanı Hatası: Query returned no rows");
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM outbox_events WHERE retry_count = 0 AND last_error IS NULL"), 1);
}

TEST_F(OutboxRepositoryTest, RecordFailuresCountsEachInOneTransactionAndPassesOverAMissingEvent) {
  // b starts with 4 attempts, so the same call that makes it a dead letter at 5 leaves a pending
  // at 1.
  exec(test::insert_event_sql("a", 1) + test::insert_event_sql("b", 2, 4));
  auto r = write([](db::Connection& c) {
    return record_outbox_failures(c, {{"a", "birinci"}, {"missing", "yok"}, {"b", "ikinci"}}, 5);
  });
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(query_text("SELECT group_concat(event_id || ':' || status || ':' || retry_count || ':' || last_error, ' ') "
                       "FROM (SELECT * FROM outbox_events ORDER BY event_id)"),
            "a:PENDING:1:birinci b:DEAD_LETTER:5:ikinci");
  // A failure other than a missing row takes the whole set back.
  exec("CREATE TRIGGER refuse BEFORE UPDATE ON outbox_events WHEN NEW.event_id = 'a' BEGIN "
       "SELECT RAISE(ABORT, 'kilitli'); END;");
  exec(test::insert_event_sql("c", 3));
  // c comes first on purpose: its update goes through before the trigger refuses a, so a count of
  // 0 afterwards shows a rollback and not an update that never ran.
  EXPECT_FALSE(write([](db::Connection& c) { return record_outbox_failures(c, {{"c", "x"}, {"a", "y"}}, 5); }));
  EXPECT_EQ(query_int("SELECT retry_count FROM outbox_events WHERE event_id = 'c'"), 0);
}

TEST_F(OutboxRepositoryTest, StatsCountEveryStatusAndTheTotal) {
  EXPECT_EQ(stats(), (OutboxStats{0, 0, 0, 0, 0}));
  exec(test::insert_event_sql("p1", 1) + test::insert_event_sql("p2", 2) +
       test::insert_event_sql("d", 3, 5, "DEAD_LETTER"));
  // The values are positional: pending, synced, failed, dead letter, total. Here 2 pending and 1
  // dead letter make 3.
  EXPECT_EQ(stats(), (OutboxStats{2, 0, 0, 1, 3}));
  exec(test::insert_event_sql("s", 4, 0, "SYNCED") + test::insert_event_sql("f", 5, 0, "FAILED"));
  EXPECT_EQ(stats(), (OutboxStats{2, 1, 1, 1, 5}));
}

TEST(OutboxEventJson, TenKeysInOrderPayloadAsAStringNullsWritten) {
  OutboxEvent e{"evt_1", "SALE:s1", "SALE", "s1", R"({"a":"b \"c\""})", "PENDING", 3, std::nullopt, 1700, std::nullopt};
  // The payload is JSON carried inside a JSON string, so it is escaped once more: a plain quote
  // gains a backslash, and an already escaped one ends up behind three.
  const std::string one =
      R"({"event_id":"evt_1","idempotency_key":"SALE:s1","aggregate_type":"SALE","aggregate_id":"s1",)"
      R"("payload":"{\"a\":\"b \\\"c\\\"\"}","status":"PENDING","retry_count":3,"last_error":null,)"
      R"("created_at":1700,"synced_at":null})";
  EXPECT_EQ(json::to_json(e), one);
  std::vector<OutboxEvent> two{e, e};
  two[1].last_error = "x";
  two[1].synced_at = 1800;
  EXPECT_EQ(push_body(two), "[" + one + "," +
                                R"({"event_id":"evt_1","idempotency_key":"SALE:s1","aggregate_type":"SALE",)"
                                R"("aggregate_id":"s1","payload":"{\"a\":\"b \\\"c\\\"\"}","status":"PENDING",)"
                                R"("retry_count":3,"last_error":"x","created_at":1700,"synced_at":1800}])");
  // No events still give a valid JSON array, not an empty body.
  EXPECT_EQ(push_body({}), "[]");
}

}  // namespace
}  // namespace pelvaro::sync
