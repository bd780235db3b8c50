/*
 * Checks the sync commands by what a caller gets back: the outbox counts, the online switch and a
 * push on demand. The fixture tests run commands on a core in this process and look at the outbox
 * with SQL. The last test runs the CLI as separate processes that share one database file and take
 * the sync address from the environment, while an HTTP sink counts the pushes. Answers are
 * compared as exact text, so key order and written nulls matter.
 */
#include <gtest/gtest.h>

#include "support/core_fixture.hpp"
#include "support/run_process.hpp"
#include "sync_test_support.hpp"

namespace pelvaro::sync {
namespace {

// The core as the CLI's `call` starts it: no background thread, so
// trigger_sync runs one push cycle before it answers. No sync address is set
// here, so the transport is the offline one.
class SyncCommandsTest : public test::CoreFixture {};

TEST_F(SyncCommandsTest, OutboxStatsAnswerTheFiveCountsAndTheNewestDeadLettersError) {
  EXPECT_EQ(ok("get_outbox_stats"),
            R"({"pending_count":0,"synced_count":0,"failed_count":0,"dead_letter_count":0,"total_count":0,)"
            R"("last_error":null})");
  exec(test::insert_event_sql("p1", 1) + test::insert_event_sql("p2", 2) +
       test::insert_event_sql("d", 3, 5, "DEAD_LETTER") + test::insert_event_sql("s", 4, 0, "SYNCED"));
  // The dead letter d has no error text yet, so last_error is null although the dead letter count
  // is 1.
  EXPECT_EQ(ok("get_outbox_stats"),
            R"({"pending_count":2,"synced_count":1,"failed_count":0,"dead_letter_count":1,"total_count":4,)"
            R"("last_error":null})");
  // The newest dead letter's error, whatever order the rows were written in.
  exec(test::insert_event_sql("d2", 9, 5, "DEAD_LETTER") + test::insert_event_sql("d1", 8, 5, "DEAD_LETTER") +
       "UPDATE outbox_events SET last_error = 'Sunucu HTTP 400 Bad Request döndürdü: ' || event_id "
       "WHERE event_id IN ('d1', 'd2');"
       "UPDATE outbox_events SET last_error = 'Sunucu HTTP 503 Service Unavailable döndürdü: ' WHERE event_id = 'p1';");
  // d2 at 9 is newer than d1 at 8 although it was inserted first. The 503 text of p1 must not
  // show, because p1 is still pending.
  EXPECT_EQ(ok("get_outbox_stats"),
            R"({"pending_count":2,"synced_count":1,"failed_count":0,"dead_letter_count":3,"total_count":6,)"
            R"("last_error":"Sunucu HTTP 400 Bad Request döndürdü: d2"})");
  // Still there, never deleted.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM outbox_events WHERE status = 'DEAD_LETTER'"), 3);
}

TEST_F(SyncCommandsTest, OfflineSwitchAndTriggerDeliverThroughTheOfflineTransport) {
  exec(test::insert_event_sql("a", 1) + test::insert_event_sql("b", 2));
  EXPECT_EQ(ok("get_sync_online_status"), "false");
  // Switched off: nothing leaves and nothing is counted.
  EXPECT_EQ(ok("trigger_sync"), "true");
  // trigger_sync answered true although nothing was pushed, so only the rows tell whether a
  // delivery took place.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM outbox_events WHERE status = 'PENDING' AND retry_count = 0 "
                      "AND last_error IS NULL"),
            2);
  EXPECT_EQ(ok("set_sync_online_status", R"({"online":true})"), "true");
  EXPECT_EQ(ok("get_sync_online_status"), "true");
  // An argument the command does not know is ignored and is no error.
  EXPECT_EQ(ok("trigger_sync", R"({"ignored":1})"), "true");
  // The offline transport counts as delivered once the switch is on, so both rows become synced
  // without any server.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM outbox_events WHERE status = 'SYNCED' AND synced_at IS NOT NULL"), 2);
  // The answer is the new state of the switch, so false here is not a failure.
  EXPECT_EQ(ok("set_sync_online_status", R"({"online":false})"), "false");
}

TEST_F(SyncCommandsTest, OnlineStatusNeedsABoolean) {
  struct Case {
    const char* args;
    const char* error;
  };
  const Case cases[] = {
      {"{}", "Geçersiz argüman: `online` eksik (set_sync_online_status komutu bu değeri bekliyor)"},
      {R"({"online":"true"})",
       "Geçersiz argüman: `online` alanında doğru/yanlış değeri bekleniyordu, metin geldi"},
  };
  // The text "true" is not converted to a boolean; it is refused with an error of its own,
  // different from the one for a missing value.
  for (const auto& c : cases) EXPECT_EQ(fails("set_sync_online_status", c.args), c.error);
  // The refused calls left the switch as it was, off.
  EXPECT_EQ(ok("get_sync_online_status"), "false");
}

TEST(SyncCliTest, CallTriggerSyncPushesOnceThroughTheConfiguredAddress) {
  test::TempDir dir;
  const std::string db = dir.file("pelvaro.db");
  ASSERT_EQ(test::run_cli(db, {"migrate"}).exit_code, 0);
  {
    // The enclosing block ends this connection before the CLI processes open the same file.
    auto conn = db::Connection::open(db);
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->exec(test::insert_event_sql("a", 1) + test::insert_event_sql("b", 2)));
  }
  test::HttpSink sink;
  std::map<std::string, std::string> env = {{"PELVARO_SYNC_URL", sink.url()},
                                            {"PELVARO_SYNC_TOKEN", "\x01unset"},
                                            {"PELVARO_LOG", "off"}};
  auto r = test::run_cli(db, {"call", "trigger_sync"}, env);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "true\n");
  // Both events travel in a single request.
  ASSERT_EQ(sink.count(), 1u);
  EXPECT_FALSE(sink.received()[0].has_authorization);
  // A new process reads the counts, so the first one must have stored the outcome in the file
  // before it ended.
  auto s = test::run_cli(db, {"call", "get_outbox_stats"}, env);
  EXPECT_EQ(s.out, R"({"pending_count":0,"synced_count":2,"failed_count":0,"dead_letter_count":0,"total_count":2,)"
                   R"("last_error":null})"
                   "\n");
  // An address with an HTTP transport is always online.
  EXPECT_EQ(test::run_cli(db, {"call", "get_sync_online_status"}, env).out, "true\n");
  // An address of blanks counts as none, so the core is back on the offline transport with its
  // switch off.
  env["PELVARO_SYNC_URL"] = "  ";
  EXPECT_EQ(test::run_cli(db, {"call", "get_sync_online_status"}, env).out, "false\n");
}

}  // namespace
}  // namespace pelvaro::sync
