// The outbox against a hostile sink on 127.0.0.1 while the till records
// sales, with the worker the program runs (background thread, the test's
// short interval and backoff): outages that answer 503, 429 with
// Retry-After or 302 hold the events back without one attempt counted while
// the worker backs off, and everything arrives once the sink heals; a
// poisoned event is the only dead letter; a slow uplink still delivers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <map>
#include <thread>

#include "json/json.hpp"
#include "sales/sale_support.hpp"
#include "sync/http_sync_transport.hpp"
#include "sync/sync_commands.hpp"
#include "sync/sync_worker.hpp"
#include "pushed_ids.hpp"
#include "sync_test_support.hpp"

namespace pelvaro::sync {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using test::ids_in;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class OutboxDeliveryTest : public test::SaleFixture {
 protected:
  void TearDown() override {
    if (worker_) worker_->stop();
    worker_.reset();
    SaleFixture::TearDown();
  }
  // Pushes every 100 ms; after transient failures waits from 250 ms doubling up to 4 s.
  static SyncWorkerOptions quick() {
    SyncWorkerOptions o;
    o.interval = 100ms;
    o.backoff.base = 250ms;
    o.backoff.limit = 4s;
    return o;
  }
  void start_worker(const test::HttpSink& sink) {
    auto w = start_sync_worker(db(), new_http_sync_transport(sink.url(), "bulut-anahtari"),
                               SyncWorkerMode::Background, quick());
    ASSERT_TRUE(w) << w.error();
    worker_ = *w;
  }
  void sell(const SaleRecord& sale) {
    auto r = record(sale);
    ASSERT_TRUE(r) << sale.receipt_no << ": " << r.error();
    ++sold_;
  }
  // One sale every 200 ms for `d`.
  void sell_for(Clock::duration d) {
    const auto until = Clock::now() + d;
    while (Clock::now() < until) {
      sell(two_line_sale(fmt::format("R-{:05}", sold_)));
      std::this_thread::sleep_for(200ms);
    }
  }
  std::int64_t events(const std::string& where) {
    return query_int("SELECT COUNT(*) FROM outbox_events WHERE " + where);
  }
  bool all_left() { return events("status = 'PENDING'") == 0; }

  // Six lines priced by calculate_cart, as the till sends them: an event
  // of about 1.5 KB, as a shop's sales are.
  SaleRecord wide_sale(const std::string& receipt) {
    if (!wide_totals_) {
      std::string lines;
      for (int k = 1; k <= 6; ++k) {
        lines += fmt::format(
            R"({}{{"line_id":"l{}","variant_id":"v{}","sku":"869v{}","product_name":"Keten gömlek, uzun kol, beden {}",)"
            R"("unit_price":{},"quantity":{},"tax_rate":2000,"line_discount":0}})",
            k > 1 ? "," : "", k, 1 + k % 2, 1 + k % 2, k, 35490 + k, k);
      }
      auto totals = json::read_straight<CartTotals>(
          ok("calculate_cart", R"({"lines":[)" + lines + R"(],"globalDiscount":0})"));
      EXPECT_TRUE(totals) << totals.error();
      wide_totals_ = totals ? *totals : CartTotals{};
    }
    SaleRecord s = cart_sale(receipt, *wide_totals_, "CASH");
    for (std::size_t k = 0; k < s.items.size(); ++k) s.items[k].id = fmt::format("{}-{}", receipt, k);
    return s;
  }

  std::shared_ptr<SyncWorker> worker_;
  int sold_ = 0;
  std::optional<CartTotals> wide_totals_;
};

struct Outage {
  const char* name;
  int status;
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds retry_after{0};
};

void PrintTo(const Outage& outage, std::ostream* os) { *os << outage.name; }

class OutageTest : public OutboxDeliveryTest, public ::testing::WithParamInterface<Outage> {};

TEST_P(OutageTest, EveryEventArrivesAfterTheOutageWithoutAnAttemptCounted) {
  const Outage& outage = GetParam();
  test::HttpSink sink;
  start_worker(sink);
  sell_for(2s);
  ASSERT_TRUE(test::eventually([&] { return all_left(); })) << events("status = 'PENDING'") << " pending";

  sink.answer(outage.status, "bakım", "text/plain", outage.headers);
  const auto began = Clock::now();
  sell_for(25s);
  sink.answer(200);
  const auto healed = Clock::now();

  ASSERT_TRUE(test::eventually([&] {
    for (const auto& p : sink.received())
      if (p.status == 200 && p.at > healed) return true;
    return false;
  })) << "no delivery after the outage";
  const auto delivered_again = Clock::now();
  // The backoff ended with that delivery: sales go at the interval again.
  sell_for(3s);
  ASSERT_TRUE(test::eventually([&] { return all_left(); }, 60s)) << events("status = 'PENDING'") << " pending";

  EXPECT_EQ(events("aggregate_type = 'SALE'"), sold_);
  EXPECT_EQ(events("status = 'SYNCED'"), sold_);
  EXPECT_EQ(events("status = 'DEAD_LETTER'"), 0);
  EXPECT_EQ(events("retry_count > 0"), 0);

  std::vector<Clock::time_point> refused;
  std::size_t after_recovery = 0;
  for (const auto& p : sink.received()) {
    EXPECT_EQ(p.path, "/push");  // a 302 is never followed
    if (p.status == outage.status && p.at >= began) refused.push_back(p.at);
    if (p.status == 200 && p.at > delivered_again) ++after_recovery;
  }
  std::string gaps;
  for (std::size_t i = 1; i < refused.size(); ++i) gaps += fmt::format(" {:.2f}", seconds(refused[i] - refused[i - 1]));
  std::printf("%s: %zu pushes in the 25 s outage, %zu in the 3 s after it; waits (s):%s\n", outage.name,
              refused.size(), after_recovery, gaps.c_str());
  // Every 100 ms without the backoff: about 250 pushes in 25 s.
  ASSERT_GE(refused.size(), 4u) << gaps;
  EXPECT_LE(refused.size(), outage.retry_after.count() > 0 ? 10u : 16u) << gaps;
  if (outage.retry_after.count() > 0) {
    for (std::size_t i = 1; i < refused.size(); ++i)
      EXPECT_GE(refused[i] - refused[i - 1], outage.retry_after - 50ms) << gaps;
  } else {
    // Doubling from 250 ms: the first wait is short, the last ones near the
    // 4 s limit (at least 3 s with the jitter).
    EXPECT_LT(refused[1] - refused[0], 1500ms) << gaps;
    for (std::size_t i = refused.size() - 2; i < refused.size(); ++i)
      EXPECT_GE(refused[i] - refused[i - 1], 2950ms) << gaps;
  }
  EXPECT_LT(delivered_again - healed, 8s);
  EXPECT_GE(after_recovery, 5u) << "pushes in the 3 s after the recovery";
}

INSTANTIATE_TEST_SUITE_P(
    Outages, OutageTest,
    ::testing::Values(Outage{"ServiceUnavailable", 503, {}},
                      Outage{"TooManyRequestsWithRetryAfter", 429, {{"Retry-After", "3"}}, 3000ms},
                      Outage{"Found", 302, {{"Location", "/moved"}}}),
    [](const ::testing::TestParamInfo<Outage>& info) { return std::string(info.param.name); });

TEST_F(OutboxDeliveryTest, APoisonedEventIsTheOnlyDeadLetter) {
  test::HttpSink sink;
  sink.answer_with([](const test::ReceivedPush& p) {
    return p.body.find("SALE:R-ZEHIR") == std::string::npos ? test::SinkAnswer{}
                                                            : test::SinkAnswer{400, "zehirli olay"};
  });
  start_worker(sink);
  for (int i = 0; i < 20; ++i) {
    sell(two_line_sale(i == 7 ? "R-ZEHIR" : fmt::format("R-{:05}", i)));
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(test::eventually([&] { return all_left(); })) << events("status = 'PENDING'") << " pending";

  EXPECT_EQ(events("status = 'SYNCED' AND retry_count = 0"), 19);
  EXPECT_EQ(query_text("SELECT aggregate_id || ':' || retry_count || ':' || last_error FROM outbox_events "
                       "WHERE status = 'DEAD_LETTER'"),
            "S-R-ZEHIR:5:Sunucu HTTP 400 Bad Request döndürdü: zehirli olay");
  std::map<std::string, int> delivered;
  for (const auto& p : sink.received())
    if (p.status == 200)
      for (const auto& id : ids_in(p.body)) ++delivered[id];
  EXPECT_EQ(delivered.size(), 19u);
  for (const auto& [id, times] : delivered) EXPECT_EQ(times, 1) << id;
  // The shop sees it, and it stays in the database.
  EXPECT_EQ(ok("get_outbox_stats"),
            R"({"pending_count":0,"synced_count":19,"failed_count":0,"dead_letter_count":1,"total_count":20,)"
            R"("last_error":"Sunucu HTTP 400 Bad Request döndürdü: zehirli olay"})");
}

// An expired cloud session (401), then a deploy that moved the endpoint
// (404), for 30 s while the till sells: the shop is told why, the worker
// backs off, and every sale arrives once the endpoint answers again.
TEST_F(OutboxDeliveryTest, AnExpiredSessionAndAMovedEndpointLoseNoSale) {
  test::HttpSink sink;
  start_worker(sink);
  sell_for(1s);
  ASSERT_TRUE(test::eventually([&] { return all_left(); })) << events("status = 'PENDING'") << " pending";

  const auto began = Clock::now();
  struct Phase {
    int status;
    std::string body;
    std::string shown;
  };
  const Phase phases[] = {{401, "token expired", "Bulut oturumu yenilenmeli: Sunucu HTTP 401 Unauthorized döndürdü: token expired"},
                          {404, "", "Bulut adresi bulunamadı: Sunucu HTTP 404 Not Found döndürdü: "}};
  for (const auto& phase : phases) {
    sink.answer(phase.status, phase.body);
    sell_for(15s);
    EXPECT_EQ(events("status = 'DEAD_LETTER'"), 0) << phase.status;
    EXPECT_EQ(events("retry_count > 0"), 0) << phase.status;
    // What the settings page shows.
    auto stats = get_outbox_stats(db(), worker_->handle());
    ASSERT_TRUE(stats) << stats.error().display();
    EXPECT_EQ(stats->dead_letter_count, 0);
    EXPECT_EQ(stats->last_error.value_or("-"), phase.shown);
  }
  const auto healed = Clock::now();
  sink.answer(200);
  ASSERT_TRUE(test::eventually([&] { return all_left(); }, 30s)) << events("status = 'PENDING'") << " pending";

  EXPECT_EQ(events("aggregate_type = 'SALE'"), sold_);
  EXPECT_EQ(events("status = 'SYNCED'"), sold_);
  EXPECT_EQ(events("status = 'DEAD_LETTER'"), 0);
  EXPECT_EQ(events("retry_count > 0"), 0);
  auto stats = get_outbox_stats(db(), worker_->handle());
  ASSERT_TRUE(stats) << stats.error().display();
  EXPECT_FALSE(stats->last_error) << *stats->last_error;
  std::size_t refused = 0;
  for (const auto& p : sink.received()) {
    if (p.at >= began && p.at < healed) {
      EXPECT_NE(p.status, 200);
      ++refused;
    }
  }
  // One push a cycle, not split, and backed off (doubling from 250 ms to
  // 4 s): a dozen or so in the 30 s, not 99 a second.
  EXPECT_GE(refused, 4u);
  EXPECT_LE(refused, 24u);
}

TEST_F(OutboxDeliveryTest, AFourKilobytesASecondUplinkDeliversWithinAMinute) {
  sell(wide_sale("R-00000"));
  const std::size_t one = query_text("SELECT payload FROM outbox_events").size() + 200;
  // About 120 KB: more than one batch, more than a batch of 50 such events
  // used to be, and half a minute at 4 KB/s.
  const int n = static_cast<int>(120 * 1024 / one);
  for (int i = 1; i < n; ++i) sell(wide_sale(fmt::format("R-{:05}", i)));
  test::HttpSink sink;
  sink.read_rate(4096);
  const auto started = Clock::now();
  start_worker(sink);
  ASSERT_TRUE(test::eventually([&] { return all_left(); }, 60s))
      << events("status = 'PENDING'") << " pending after a minute";
  const auto took = Clock::now() - started;

  EXPECT_EQ(events("status = 'SYNCED'"), n);
  std::size_t bytes = 0;
  for (const auto& p : sink.received()) {
    if (p.status == 200) bytes += p.body.size();
    EXPECT_LE(p.body.size(), 64u * 1024);
  }
  EXPECT_GE(bytes, 100u * 1024) << n << " events";
  EXPECT_LT(took, 60s) << seconds(took) << " s";
}

}  // namespace
}  // namespace pelvaro::sync
