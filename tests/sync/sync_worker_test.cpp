#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <limits>
#include <map>
#include <thread>

#include "json/json.hpp"
#include "platform/http_text.hpp"
#include "support/db_fixture.hpp"
#include "sync/http_sync_transport.hpp"
#include "sync/offline_sync_transport.hpp"
#include "sync/sync_worker.hpp"
#include "pushed_ids.hpp"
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

using test::ids_in;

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
  sink.answer(422);
  auto& worker = start(new_http_sync_transport(sink.url(), std::nullopt));
  insert_events(2);
  const std::string text = "Sunucu HTTP 422 Unprocessable Entity döndürdü: ";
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
  // Each cycle: the pair, refused, then each event alone.
  EXPECT_EQ(sink.count(), 15u);
}

TEST_F(SyncWorkerTest, OnlyPermanentRefusalsCountAsAttempts) {
  struct Case {
    int status;
    CycleOutcome outcome;
  };
  const Case cases[] = {
      {400, CycleOutcome::Refused},  {401, CycleOutcome::Refused},  {403, CycleOutcome::Refused},
      {404, CycleOutcome::Refused},  {409, CycleOutcome::Refused},  {410, CycleOutcome::Refused},
      {413, CycleOutcome::Refused},  {422, CycleOutcome::Refused},  {302, CycleOutcome::Deferred},
      {307, CycleOutcome::Deferred}, {408, CycleOutcome::Deferred}, {425, CycleOutcome::Deferred},
      {429, CycleOutcome::Deferred}, {500, CycleOutcome::Deferred}, {502, CycleOutcome::Deferred},
      {503, CycleOutcome::Deferred}, {504, CycleOutcome::Deferred}, {418, CycleOutcome::Deferred},
  };
  test::HttpSink sink;
  auto& worker = start(new_http_sync_transport(sink.url(), std::nullopt));
  for (const auto& c : cases) {
    exec("DELETE FROM outbox_events");
    insert_events(1);
    sink.answer(c.status, "neden");
    EXPECT_EQ(worker.run_cycle(), c.outcome) << c.status;
    const std::string expected =
        c.outcome == CycleOutcome::Refused
            ? fmt::format("PENDING:1:Sunucu HTTP {} döndürdü: neden", platform::status_with_reason(c.status))
            : "PENDING:0:-";
    EXPECT_EQ(row("e000"), expected) << c.status;
  }
}

// The endpoint refuses every batch that holds e003: halves go again until
// the refusal lands on e003 alone; every other event is delivered once.
TEST_F(SyncWorkerTest, ARefusedBatchIsSplitUntilTheRefusalLandsOnItsEvent) {
  test::HttpSink sink;
  sink.answer_with([](const test::ReceivedPush& p) {
    return p.body.find("\"e003\"") == std::string::npos ? test::SinkAnswer{} : test::SinkAnswer{400, "bozuk olay"};
  });
  auto& worker = start(new_http_sync_transport(sink.url(), std::nullopt));
  insert_events(7);
  EXPECT_EQ(worker.run_cycle(), CycleOutcome::Refused);
  const std::string text = "Sunucu HTTP 400 Bad Request döndürdü: bozuk olay";
  EXPECT_EQ(row("e003"), "PENDING:1:" + text);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM outbox_events WHERE status = 'SYNCED' AND retry_count = 0"), 6);
  for (int i = 2; i <= 5; ++i) EXPECT_EQ(worker.run_cycle(), CycleOutcome::Refused);
  EXPECT_EQ(row("e003"), "DEAD_LETTER:5:" + text);
  EXPECT_EQ(worker.run_cycle(), CycleOutcome::Idle);

  std::map<std::string, int> delivered;
  std::vector<std::size_t> sizes;
  for (const auto& p : sink.received()) {
    sizes.push_back(ids_in(p.body).size());
    if (p.status == 200)
      for (const auto& id : ids_in(p.body)) ++delivered[id];
  }
  // 7 refused, then 3 delivered and 4 refused, 2 refused, e003 refused, e004
  // and the last 2 delivered; then e003 alone four more times.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{7, 3, 4, 2, 1, 1, 2, 1, 1, 1, 1}));
  EXPECT_EQ(delivered, (std::map<std::string, int>{
                           {"e000", 1}, {"e001", 1}, {"e002", 1}, {"e004", 1}, {"e005", 1}, {"e006", 1}}));
}

// No answer and answers that say "not now" leave the events as they were.
TEST_F(SyncWorkerTest, WithoutAnAnswerEventsStayAsTheyWere) {
  test::HttpSink refusing;
  refusing.answer(422, "dolu");
  insert_events(3);
  {
    auto& worker = start(new_http_sync_transport(refusing.url(), std::nullopt));
    EXPECT_EQ(worker.run_cycle(), CycleOutcome::Refused);
    worker.stop();
  }
  const std::string before = row("e000");
  EXPECT_EQ(before, "PENDING:1:Sunucu HTTP 422 Unprocessable Entity döndürdü: dolu");

  test::HttpSink busy;
  busy.answer(503, "bakımda", "text/plain", {{"Retry-After", "120"}});
  struct Case {
    const char* what;
    std::shared_ptr<SyncTransport> transport;
    CycleOutcome outcome;
  };
  const Case cases[] = {
      {"sink down", new_http_sync_transport(fmt::format("http://127.0.0.1:{}/push", test::closed_port()), "tok"),
       CycleOutcome::Unreachable},
      {"offline switch off", std::make_shared<OfflineSyncTransport>(), CycleOutcome::Unreachable},
      {"sink busy", new_http_sync_transport(busy.url(), "tok"), CycleOutcome::Deferred},
  };
  for (const auto& c : cases) {
    auto& worker = start(c.transport);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(worker.run_cycle(), c.outcome) << c.what;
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

// Events with a payload of `pad` bytes, written at created_at 1000 + i.
std::string padded_events_sql(int n, int pad, const std::string& prefix = "b") {
  std::string sql;
  for (int i = 0; i < n; ++i) {
    sql += fmt::format(
        "INSERT INTO outbox_events (event_id, idempotency_key, aggregate_type, aggregate_id, payload, status, "
        "retry_count, created_at) VALUES ('{0}{1:02}', 'SALE:{0}{1:02}', 'SALE', 's{1}', "
        "'{{\"pad\":\"' || hex(zeroblob({2})) || '\"}}', 'PENDING', 0, {3});",
        prefix, i, pad / 2, 1000 + i);
  }
  return sql;
}

TEST_F(SyncWorkerTest, ABatchHoldsAtMost64KiBOfBodyAndAtLeastOneEvent) {
  test::HttpSink sink;
  auto& worker = start(new_http_sync_transport(sink.url(), std::nullopt));
  // 20 events of about 10 KB, then one of 100 KB, then two small ones.
  exec(padded_events_sql(20, 10'000) + padded_events_sql(1, 100'000, "big") + padded_events_sql(2, 10, "z"));
  exec("UPDATE outbox_events SET created_at = 2000 WHERE event_id LIKE 'big%'");
  exec("UPDATE outbox_events SET created_at = 3000 + rowid WHERE event_id LIKE 'z%'");
  while (worker.run_cycle() == CycleOutcome::Synced) {
  }
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM outbox_events WHERE status = 'SYNCED'"), 23);
  std::vector<std::size_t> sizes;
  std::vector<std::string> order;
  for (const auto& p : sink.received()) {
    auto ids = ids_in(p.body);
    sizes.push_back(ids.size());
    order.insert(order.end(), ids.begin(), ids.end());
    if (ids.size() > 1) {
      EXPECT_LE(p.body.size(), 64u * 1024);
    }
  }
  // Six events of 10 KB fill a body; the 100 KB one goes alone.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{6, 6, 6, 2, 1, 2}));
  EXPECT_EQ(order.front(), "b00");
  EXPECT_EQ(order[20], "big00");
  EXPECT_EQ(order.back(), "z01");
}

// The endpoint takes longer than the time-out for any body over 3 000
// bytes: each push that runs out of its time is followed by a smaller one,
// down to one event, and every event arrives.
TEST_F(SyncWorkerTest, APushThatRunsOutOfTimeIsFollowedBySmallerOnes) {
  test::HttpSink sink;
  sink.answer_with([](const test::ReceivedPush& p) {
    if (p.body.size() > 3000) std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    return test::SinkAnswer{};
  });
  SyncWorkerOptions options;
  options.batch_bytes = 8 * 1024;
  // 200 ms plus 1 s for the 8 KiB begun.
  auto& worker = start(new_http_sync_transport(sink.url(), std::nullopt, std::chrono::milliseconds(200)),
                       SyncWorkerMode::OnTrigger, options);
  exec(padded_events_sql(4, 1'400));
  std::vector<CycleOutcome> outcomes;
  for (int i = 0; i < 12 && query_int("SELECT COUNT(*) FROM outbox_events WHERE status = 'PENDING'") > 0; ++i) {
    outcomes.push_back(worker.run_cycle());
  }
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM outbox_events WHERE status = 'SYNCED' AND retry_count = 0"), 4);
  // In the order the pushes arrived (a held one is recorded when it is answered).
  auto pushes = sink.received();
  std::sort(pushes.begin(), pushes.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
  std::vector<std::size_t> sizes;
  for (const auto& p : pushes) sizes.push_back(ids_in(p.body).size());
  ASSERT_GE(sizes.size(), 3u);
  // Four (6 KB) ran out, then two (3 KB), then one was delivered.
  EXPECT_EQ(std::vector<std::size_t>(sizes.begin(), sizes.begin() + 3), (std::vector<std::size_t>{4, 2, 1}));
  EXPECT_EQ(outcomes.front(), CycleOutcome::Unreachable);
}

TEST(SyncBackoffTest, DoublesFromItsBaseToItsLimitLessJitterAndHonoursRetryAfter) {
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  const SyncBackoff shop;  // the defaults: 5 s to 5 min, Retry-After up to 15 min
  struct Case {
    std::uint32_t failures;
    std::optional<seconds> retry_after;
    double jitter;
    milliseconds wait;
  };
  const Case cases[] = {
      {1, std::nullopt, 0.0, milliseconds(5'000)},
      {2, std::nullopt, 0.0, milliseconds(10'000)},
      {4, std::nullopt, 0.0, milliseconds(40'000)},
      {6, std::nullopt, 0.0, milliseconds(160'000)},
      {7, std::nullopt, 0.0, milliseconds(300'000)},
      {4'000'000'000u, std::nullopt, 0.0, milliseconds(300'000)},
      {1, std::nullopt, 1.0, milliseconds(3'750)},
      {7, std::nullopt, 0.5, milliseconds(262'500)},
      {1, seconds(30), 0.0, milliseconds(30'000)},
      {4, seconds(30), 0.0, milliseconds(40'000)},
      {1, seconds(3'600), 0.0, milliseconds(900'000)},
      {1, seconds(std::numeric_limits<std::int64_t>::max()), 0.0, milliseconds(900'000)},
      {1, seconds(0), 1.0, milliseconds(3'750)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(backoff_wait(shop, c.failures, c.retry_after, c.jitter), c.wait)
        << c.failures << " " << (c.retry_after ? c.retry_after->count() : -1) << " " << c.jitter;
  }
  const auto options = configured_sync_worker_options();
  EXPECT_EQ(options.batch_size, 50u);
  EXPECT_EQ(options.batch_bytes, 64u * 1024);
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
