#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <future>

#include "json/json.hpp"
#include "support/db_fixture.hpp"
#include "sync/http_sync_transport.hpp"
#include "sync/offline_sync_transport.hpp"
#include "sync/sync_worker.hpp"
#include "sync_test_support.hpp"

namespace pelvaro::sync {
namespace {

class SyncWorkerTest : public test::DbFixture {
 protected:
  void TearDown() override {
    if (worker_) worker_->stop();
    worker_.reset();
    DbFixture::TearDown();
  }
  SyncWorker& start(std::shared_ptr<SyncTransport> transport, SyncWorkerMode mode = SyncWorkerMode::OnTrigger,
                    SyncWorkerOptions options = {}) {
    auto w = start_sync_worker(state(), std::move(transport), mode, options);
    EXPECT_TRUE(w) << w.error();
    worker_ = *w;
    return *worker_;
  }
  void insert_events(int n, std::int64_t first_created_at = 1000) {
    std::string sql;
    for (int i = 0; i < n; ++i) sql += test::insert_event_sql(fmt::format("e{:03}", i), first_created_at + i);
    exec(sql);
  }
  // "status:retry_count:last_error" of one event.
  std::string row(const std::string& id) {
    return query_text("SELECT status || ':' || retry_count || ':' || IFNULL(last_error, '-') FROM outbox_events "
                      "WHERE event_id = '" + id + "'");
  }
  std::shared_ptr<SyncWorker> worker_;
};

std::vector<std::string> ids_in(const std::string& body) {
  auto events = json::read_straight<std::vector<OutboxEvent>>(body);
  EXPECT_TRUE(events) << events.error();
  std::vector<std::string> ids;
  if (events)
    for (const auto& e : *events) ids.push_back(e.event_id);
  return ids;
}

TEST_F(SyncWorkerTest, EachCyclePushesTheFiftyOldestAndMarksThemSynced) {
  test::HttpSink sink;
  auto& worker = start(new_http_sync_transport(sink.url(), "tok"));
  insert_events(120);
  for (int cycle = 0; cycle < 3; ++cycle) EXPECT_EQ(worker.run_cycle(), CycleOutcome::Synced);
  EXPECT_EQ(worker.run_cycle(), CycleOutcome::Idle);
  auto got = sink.received();
  ASSERT_EQ(got.size(), 3u);
  std::vector<std::string> all;
  std::vector<std::size_t> sizes;
  for (const auto& p : got) {
    auto ids = ids_in(p.body);
    sizes.push_back(ids.size());
    all.insert(all.end(), ids.begin(), ids.end());
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{50, 50, 20}));
  for (int i = 0; i < 120; ++i) EXPECT_EQ(all[i], fmt::format("e{:03}", i));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM outbox_events WHERE status = 'SYNCED' AND synced_at > 0"), 120);
  EXPECT_LE(query_int("SELECT COUNT(DISTINCT synced_at) FROM outbox_events"), 3);
}

TEST_F(SyncWorkerTest, RefusingAnswersCountAttemptsUntilTheDeadLetter) {
  test::HttpSink sink;
  sink.answer(503);
  auto& worker = start(new_http_sync_transport(sink.url(), std::nullopt));
  insert_events(2);
  const std::string text = "Sunucu HTTP 503 Service Unavailable döndürdü: ";
  EXPECT_EQ(worker.run_cycle(), CycleOutcome::Refused);
  EXPECT_EQ(row("e000"), "PENDING:1:" + text);
  EXPECT_EQ(row("e001"), "PENDING:1:" + text);
  for (int i = 2; i <= 4; ++i) EXPECT_EQ(worker.run_cycle(), CycleOutcome::Refused);
  EXPECT_EQ(row("e000"), "PENDING:4:" + text);
  EXPECT_EQ(worker.run_cycle(), CycleOutcome::Refused);
  EXPECT_EQ(row("e000"), "DEAD_LETTER:5:" + text);
  EXPECT_EQ(row("e001"), "DEAD_LETTER:5:" + text);
  // Dead letters are never read again.
  EXPECT_EQ(worker.run_cycle(), CycleOutcome::Idle);
  EXPECT_EQ(sink.count(), 5u);
}

TEST_F(SyncWorkerTest, WithoutAnAnswerEventsStayAsTheyWere) {
  test::HttpSink refusing;
  refusing.answer(500, "dolu");
  insert_events(3);
  {
    auto& worker = start(new_http_sync_transport(refusing.url(), std::nullopt));
    EXPECT_EQ(worker.run_cycle(), CycleOutcome::Refused);
    worker.stop();
  }
  const std::string before = row("e000");
  EXPECT_EQ(before, "PENDING:1:Sunucu HTTP 500 Internal Server Error döndürdü: dolu");

  struct Case {
    const char* what;
    std::shared_ptr<SyncTransport> transport;
  };
  const Case cases[] = {
      {"sink down", new_http_sync_transport(fmt::format("http://127.0.0.1:{}/push", test::closed_port()), "tok")},
      {"offline switch off", std::make_shared<OfflineSyncTransport>()},
  };
  for (const auto& c : cases) {
    auto& worker = start(c.transport);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(worker.run_cycle(), CycleOutcome::Unreachable) << c.what;
    for (const char* id : {"e000", "e001", "e002"}) EXPECT_EQ(row(id), before) << c.what << " " << id;
    worker.stop();
  }
}

TEST_F(SyncWorkerTest, AnEventWrittenWhileTheSinkIsDownArrivesOnceItIsUp) {
  const int port = test::closed_port();
  auto& worker = start(new_http_sync_transport(fmt::format("http://127.0.0.1:{}/push", port), "tok"));
  exec(test::insert_event_sql("sale-while-down", 1000));
  EXPECT_EQ(worker.run_cycle(), CycleOutcome::Unreachable);
  EXPECT_EQ(worker.run_cycle(), CycleOutcome::Unreachable);
  EXPECT_EQ(row("sale-while-down"), "PENDING:0:-");

  test::HttpSink sink(port);
  EXPECT_EQ(worker.run_cycle(), CycleOutcome::Synced);
  EXPECT_EQ(worker.run_cycle(), CycleOutcome::Idle);
  auto got = sink.received();
  ASSERT_EQ(got.size(), 1u);
  auto events = json::read_straight<std::vector<OutboxEvent>>(got[0].body);
  ASSERT_TRUE(events) << events.error();
  ASSERT_EQ(events->size(), 1u);
  EXPECT_EQ((*events)[0].event_id, "sale-while-down");
  EXPECT_EQ((*events)[0].idempotency_key, "SALE:sale-while-down");
  EXPECT_EQ((*events)[0].retry_count, 0u);
  EXPECT_EQ(row("sale-while-down").substr(0, 7), "SYNCED:");
}

TEST_F(SyncWorkerTest, OfflineTransportDeliversOnceSwitchedOn) {
  auto transport = std::make_shared<OfflineSyncTransport>();
  auto& worker = start(transport);
  insert_events(3);
  EXPECT_EQ(worker.run_cycle(), CycleOutcome::Unreachable);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM outbox_events WHERE status = 'PENDING' AND retry_count = 0"), 3);
  transport->set_online(true);
  EXPECT_EQ(worker.run_cycle(), CycleOutcome::Synced);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM outbox_events WHERE status = 'SYNCED'"), 3);
}

TEST_F(SyncWorkerTest, AFailedMarkLeavesTheEventsPendingForAnotherPush) {
  test::HttpSink sink;
  auto& worker = start(new_http_sync_transport(sink.url(), std::nullopt));
  insert_events(2);
  // The database refuses the update; the batch was delivered all the same.
  exec("CREATE TRIGGER refuse_sync BEFORE UPDATE ON outbox_events BEGIN SELECT RAISE(ABORT, 'kilitli'); END;");
  EXPECT_EQ(worker.run_cycle(), CycleOutcome::MarkFailed);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM outbox_events WHERE status = 'PENDING'"), 2);
  exec("DROP TRIGGER refuse_sync");
  EXPECT_EQ(worker.run_cycle(), CycleOutcome::Synced);
  EXPECT_EQ(sink.count(), 2u);
}

bool thread_named(const std::string& name) {
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return false;
  bool found = false;
  while (auto* entry = readdir(dir)) {
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string line;
    if (std::getline(comm, line) && line == name) found = true;
  }
  closedir(dir);
  return found;
}

TEST_F(SyncWorkerTest, BackgroundLoopRunsOnItsThreadAndCoalescesTriggersDuringAPush) {
  test::HttpSink sink;
  std::promise<void> arrived;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  bool first = true;
  sink.on_request([&, released] {
    if (!first) return;
    first = false;
    arrived.set_value();
    released.wait();
  });
  insert_events(2);
  SyncWorkerOptions options;
  options.interval = std::chrono::hours(1);  // only triggers wake it here
  auto& worker = start(new_http_sync_transport(sink.url(), std::nullopt, std::chrono::seconds(60)),
                       SyncWorkerMode::Background, options);
  EXPECT_TRUE(test::eventually([] { return thread_named("pelvaro-sync-wo"); }));
  auto& channel = *worker.handle().trigger_sender;
  ASSERT_TRUE(channel.send());
  arrived.get_future().wait();

  // While the first push hangs: a new sale and eleven triggers. The channel
  // holds ten; the eleventh sender waits until the loop takes them.
  exec(test::insert_event_sql("late", 5000));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(channel.send());
  EXPECT_EQ(channel.queued(), 10u);
  auto eleventh = std::async(std::launch::async, [&] { return channel.send(); });
  EXPECT_EQ(worker.cycles_started(), 1u);
  release.set_value();

  EXPECT_TRUE(eleventh.get());
  ASSERT_TRUE(test::eventually([&] { return worker.cycles_finished() >= 2 && channel.queued() == 0; }));
  ASSERT_TRUE(test::eventually(
      [&] { return query_int("SELECT COUNT(*) FROM outbox_events WHERE status = 'SYNCED'") == 3; }));
  // At most one cycle for the triggers of the first push, plus one when the
  // eleventh arrived after the loop had taken the ten.
  ASSERT_TRUE(test::eventually([&] { return worker.cycles_started() == worker.cycles_finished(); }));
  EXPECT_LE(worker.cycles_started(), 3u);
  auto got = sink.received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(ids_in(got[0].body), (std::vector<std::string>{"e000", "e001"}));
  EXPECT_EQ(ids_in(got[1].body), (std::vector<std::string>{"late"}));

  worker.stop();
  EXPECT_FALSE(channel.send());  // nobody receives any more
}

}  // namespace
}  // namespace pelvaro::sync
