#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <limits>
#include <map>
#include <thread>

#include "json/json.hpp"
#include "platform/clock.hpp"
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
  // Only e001 is refused; its neighbour goes through.
  sink.answer_with([](const test::ReceivedPush& p) {
    return p.body.find("\"e001\"") == std::string::npos ? test::SinkAnswer{} : test::SinkAnswer{422};
  });
  auto& worker = start(new_http_sync_transport(sink.url(), std::nullopt));
  insert_events(2);
  const std::string text = "Sunucu HTTP 422 Unprocessable Entity döndürdü: ";
  EXPECT_EQ(worker.run_cycle(), CycleOutcome::Refused);
  EXPECT_EQ(row("e000"), "SYNCED:0:-");
  EXPECT_EQ(row("e001"), "PENDING:1:" + text);
  for (int i = 2; i <= 4; ++i) EXPECT_EQ(worker.run_cycle(), CycleOutcome::Refused);
  EXPECT_EQ(row("e001"), "PENDING:4:" + text);
  EXPECT_EQ(worker.run_cycle(), CycleOutcome::Refused);
  EXPECT_EQ(row("e001"), "DEAD_LETTER:5:" + text);
  // Dead letters are never read again.
  EXPECT_EQ(worker.run_cycle(), CycleOutcome::Idle);
  // The pair, refused, then each alone; then e001 alone four more times.
  EXPECT_EQ(sink.count(), 7u);
}

// 401, 403 and 404 are the endpoint's refusal, not the event's: no attempt.
TEST_F(SyncWorkerTest, OnlyPermanentRefusalsCountAsAttempts) {
  struct Case {
    int status;
    CycleOutcome outcome;
  };
  const Case cases[] = {
      {400, CycleOutcome::Refused},  {401, CycleOutcome::Deferred}, {403, CycleOutcome::Deferred},
      {404, CycleOutcome::Deferred}, {409, CycleOutcome::Refused},  {410, CycleOutcome::Refused},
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
  // 7 refused, then 3 delivered and 4 refused; of those, 2 refused and 2
  // delivered; of those, e003 refused and e004 delivered (both halves are
  // heard before either is split); then e003 alone four more times.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{7, 3, 4, 2, 2, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(delivered, (std::map<std::string, int>{
                           {"e000", 1}, {"e001", 1}, {"e002", 1}, {"e004", 1}, {"e005", 1}, {"e006", 1}}));
}

// Both halves of a split batch refused alike: the endpoint's answer, so no
// event counts an attempt and the worker backs off; one event alone refused
// is that event's.
TEST_F(SyncWorkerTest, HalvesRefusedAlikeCountNoAttempt) {
  test::HttpSink sink;
  sink.answer(400, "sürüm uyumsuz");
  SyncWorkerOptions options;
  options.backoff.base = std::chrono::milliseconds(700);
  auto& worker = start(new_http_sync_transport(sink.url(), std::nullopt), SyncWorkerMode::OnTrigger, options);
  insert_events(7);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(worker.run_cycle(), CycleOutcome::Deferred);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM outbox_events WHERE status = 'PENDING' AND retry_count = 0"), 7);
  // The third wait of the backoff: 700 ms doubled twice, less a quarter at most.
  EXPECT_GE(worker.next_wait(), std::chrono::milliseconds(2100));
  EXPECT_LE(worker.next_wait(), std::chrono::milliseconds(2800));
  std::vector<std::size_t> sizes;
  for (const auto& p : sink.received()) sizes.push_back(ids_in(p.body).size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{7, 3, 4, 7, 3, 4, 7, 3, 4}));
  ASSERT_TRUE(worker.handle().status->last_failure());
  EXPECT_EQ(*worker.handle().status->last_failure(), "Sunucu HTTP 400 Bad Request döndürdü: sürüm uyumsuz");

  exec("DELETE FROM outbox_events");
  insert_events(1);
  EXPECT_EQ(worker.run_cycle(), CycleOutcome::Refused);
  EXPECT_EQ(row("e000"), "PENDING:1:Sunucu HTTP 400 Bad Request döndürdü: sürüm uyumsuz");
}

// An expired session or a moved endpoint: nothing counted, the reason shown
// in words the shop can act on, and the worker backs off until it answers.
TEST_F(SyncWorkerTest, EndpointRefusalsWaitWithTheReasonShown) {
  test::HttpSink sink;
  SyncWorkerOptions options;
  options.backoff.base = std::chrono::milliseconds(100);
  options.backoff.limit = std::chrono::milliseconds(800);
  auto& worker = start(new_http_sync_transport(sink.url(), "eski"), SyncWorkerMode::OnTrigger, options);
  insert_events(60);
  struct Case {
    int status;
    std::string reason;
  };
  const Case cases[] = {{401, "Bulut oturumu yenilenmeli"}, {403, "Bulut oturumu yenilenmeli"},
                        {404, "Bulut adresi bulunamadı"}};
  std::vector<std::chrono::milliseconds> waits;
  for (const auto& c : cases) {
    sink.answer(c.status, "token expired");
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(worker.run_cycle(), CycleOutcome::Deferred) << c.status;
      waits.push_back(worker.next_wait());
    }
    const auto shown = worker.handle().status->last_failure();
    ASSERT_TRUE(shown) << c.status;
    EXPECT_TRUE(shown->starts_with(c.reason + ": Sunucu HTTP " + std::to_string(c.status))) << *shown;
  }
  // One push a cycle, never split.
  EXPECT_EQ(sink.count(), 9u);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM outbox_events WHERE status = 'PENDING' AND retry_count = 0"), 60);
  // Doubling from 100 ms up to 800 ms, less a quarter at most.
  EXPECT_LE(waits.front(), std::chrono::milliseconds(100));
  EXPECT_GE(waits.back(), std::chrono::milliseconds(600));
  sink.answer(200);
  EXPECT_EQ(worker.run_cycle(), CycleOutcome::Synced);
  EXPECT_EQ(worker.run_cycle(), CycleOutcome::Synced);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM outbox_events WHERE status = 'SYNCED'"), 60);
  EXPECT_FALSE(worker.handle().status->last_failure());
  EXPECT_EQ(worker.next_wait(), std::chrono::milliseconds(5000));
}

// Events an earlier build dead-lettered for the endpoint's refusals go again,
// set back once for the file; those refused for what they held stay.
TEST_F(SyncWorkerTest, OldEndpointDeadLettersAreSentOnceMore) {
  insert_events(4);
  exec("UPDATE outbox_events SET status = 'DEAD_LETTER', retry_count = 5, last_error = CASE event_id "
       "WHEN 'e000' THEN 'Sunucu HTTP 401 Unauthorized döndürdü: token expired' "
       "WHEN 'e001' THEN 'Sunucu HTTP 404 Not Found döndürdü: ' "
       "WHEN 'e002' THEN 'Sunucu HTTP 403 Forbidden döndürdü: x' "
       "ELSE 'Sunucu HTTP 422 Unprocessable Entity döndürdü: bozuk' END");
  test::HttpSink sink;
  {
    auto& worker = start(new_http_sync_transport(sink.url(), "yeni"));
    EXPECT_EQ(worker.run_cycle(), CycleOutcome::Synced);
    EXPECT_EQ(worker.run_cycle(), CycleOutcome::Idle);
    worker.stop();
  }
  for (const char* id : {"e000", "e001", "e002"}) {
    EXPECT_EQ(query_text(std::string("SELECT status || ':' || retry_count FROM outbox_events WHERE event_id = '") +
                         id + "'"),
              "SYNCED:0")
        << id;
  }
  EXPECT_EQ(row("e003"), "DEAD_LETTER:5:Sunucu HTTP 422 Unprocessable Entity döndürdü: bozuk");
  ASSERT_EQ(sink.count(), 1u);
  EXPECT_EQ(ids_in(sink.received()[0].body), (std::vector<std::string>{"e000", "e001", "e002"}));

  // Once: a later start leaves a dead letter as it is.
  exec("UPDATE outbox_events SET status = 'DEAD_LETTER', last_error = 'Sunucu HTTP 401 Unauthorized döndürdü: ' "
       "WHERE event_id = 'e000'");
  auto& again = start(new_http_sync_transport(sink.url(), "yeni"));
  EXPECT_EQ(again.run_cycle(), CycleOutcome::Idle);
  EXPECT_EQ(row("e000"), "DEAD_LETTER:0:Sunucu HTTP 401 Unauthorized döndürdü: ");
}

// A dated Retry-After is read against the answer's Date: a till an hour slow
// or fast waits what was asked; a date beyond the cap, or one without a
// Date, leaves the plain backoff.
TEST_F(SyncWorkerTest, ADatedRetryAfterIsHeldAgainstTheAnswersOwnClock) {
  using std::chrono::milliseconds;
  test::HttpSink sink;
  SyncWorkerOptions options;
  options.backoff.base = milliseconds(100);
  options.backoff.limit = milliseconds(100);
  options.backoff.retry_after_limit = milliseconds(60'000);
  auto& worker = start(new_http_sync_transport(sink.url(), std::nullopt), SyncWorkerMode::OnTrigger, options);
  insert_events(1);
  const std::int64_t now = platform::unix_now();
  struct Case {
    std::string what;
    std::int64_t server_offset;  // the endpoint's clock against the till's
    std::optional<std::int64_t> asked;  // seconds after the answer's Date; none: no Date sent
    milliseconds at_least;
    milliseconds at_most;
  };
  const Case cases[] = {
      {"till an hour slow", 3600, 20, milliseconds(20'000), milliseconds(20'000)},
      {"till an hour fast", -3600, 20, milliseconds(20'000), milliseconds(20'000)},
      {"beyond the cap", 0, 2 * 3600, milliseconds(75), milliseconds(100)},
      {"no Date", 0, std::nullopt, milliseconds(75), milliseconds(100)},
  };
  for (const auto& c : cases) {
    const std::int64_t server_now = now + c.server_offset;
    std::vector<std::pair<std::string, std::string>> headers;
    if (c.asked) {
      headers = {{"Date", test::http_date(server_now)}, {"Retry-After", test::http_date(server_now + *c.asked)}};
    } else {
      headers = {{"Retry-After", test::http_date(now + 20)}};
    }
    sink.answer(429, "", "text/plain", headers);
    EXPECT_EQ(worker.run_cycle(), CycleOutcome::Deferred) << c.what;
    EXPECT_GE(worker.next_wait(), c.at_least) << c.what;
    EXPECT_LE(worker.next_wait(), c.at_most) << c.what;
  }
  EXPECT_EQ(row("e000"), "PENDING:0:-");
}

// No answer and answers that say "not now" leave the events as they were.
TEST_F(SyncWorkerTest, WithoutAnAnswerEventsStayAsTheyWere) {
  insert_events(3);
  // One attempt each already counted.
  exec("UPDATE outbox_events SET retry_count = 1, "
       "last_error = 'Sunucu HTTP 422 Unprocessable Entity döndürdü: dolu'");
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
