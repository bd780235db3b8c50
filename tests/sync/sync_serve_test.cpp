#include <gtest/gtest.h>

#include "db/connection.hpp"
#include "json/json.hpp"
#include "support/run_process.hpp"
#include "support/sanitized_build.hpp"
#include "support/temp_dir.hpp"
#include "sync/sync_transport.hpp"
#include "sync_test_support.hpp"

namespace pelvaro::sync {
namespace {

void plant_backlog(const std::string& db) {
  ASSERT_EQ(test::run_cli(db, {"migrate"}).exit_code, 0);
  auto conn = db::Connection::open(db);
  ASSERT_TRUE(conn);
  std::string sql;
  // Written newest first: the push order comes from created_at.
  for (int i = 119; i >= 0; --i) sql += test::insert_event_sql(fmt::format("evt_{:03}", i), 1'700'000'000 + i);
  ASSERT_TRUE(conn->exec(sql));
}

// The headless host with its background worker, as a shop runs it (with the
// test host's short interval): 120 pending events leave in three pushes of
// 50, 50 and 20, oldest first.
TEST(SyncServeTest, ServeDeliversTheBacklogInBatchesOfFifty) {
  test::TempDir dir;
  const std::string db = dir.file("pelvaro.db");
  plant_backlog(db);
  std::vector<OutboxEvent> expected;
  for (int i = 0; i < 120; ++i) {
    const std::string id = fmt::format("evt_{:03}", i);
    expected.push_back({id, "SALE:" + id, "SALE", "sale-" + id,
                        R"({"id":"sale-)" + id + R"(","note":"a \"quoted\" word"})", "PENDING", 0, std::nullopt,
                        1'700'000'000 + i, std::nullopt});
  }

  test::HttpSink sink;
  // Three seconds hold the three pushes; the sanitized build gets longer.
  auto r = test::run_test_cli(db, {"serve", "--seconds", std::to_string(3 * test::kSlowBuildFactor)},
                         {{"PELVARO_SYNC_URL", sink.url()},
                          {"PELVARO_SYNC_TOKEN", "bulut-anahtari"},
                          {"PELVARO_SYNC_INTERVAL_MS", "100"},
                          {"PELVARO_LOG", "info"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.find("bulut-anahtari"), std::string::npos);
  EXPECT_NE(r.err.find("Pelvaro SyncWorker arka plan döngüsü başlatıldı (Aralık: 100ms)"), std::string::npos) << r.err;

  auto got = sink.received();
  ASSERT_EQ(got.size(), 3u);
  const std::size_t bounds[][2] = {{0, 50}, {50, 100}, {100, 120}};
  for (std::size_t k = 0; k < 3; ++k) {
    std::span<const OutboxEvent> part(expected.data() + bounds[k][0], bounds[k][1] - bounds[k][0]);
    EXPECT_EQ(got[k].body, push_body(part)) << "push " << k;
    EXPECT_EQ(got[k].authorization, "Bearer bulut-anahtari");
    EXPECT_EQ(got[k].content_type, "application/json");
  }

  auto conn = db::Connection::open(db);
  ASSERT_TRUE(conn);
  auto stmt = conn->prepare(
      "SELECT COUNT(*), COUNT(DISTINCT synced_at) FROM outbox_events WHERE status = 'SYNCED' AND synced_at > 0");
  ASSERT_TRUE(stmt);
  ASSERT_TRUE(stmt->step());
  EXPECT_EQ(stmt->get_int64(0), 120);
  EXPECT_LE(stmt->get_int64(1), 3);
}

// The test host's backoff switch: a sink answering 503 for three seconds is
// pushed to at 100, 200 and then 400 ms waits (less the jitter), not every
// 100 ms, and the events wait without an attempt counted.
TEST(SyncServeTest, TheTestHostBacksOffAsItsSwitchSays) {
  test::TempDir dir;
  const std::string db = dir.file("pelvaro.db");
  plant_backlog(db);
  test::HttpSink sink;
  sink.answer(503, "bakım");
  // The sanitized build gets longer, and as many more pushes at most.
  const int seconds = 3 * test::kSlowBuildFactor;
  auto r = test::run_test_cli(db, {"serve", "--seconds", std::to_string(seconds)},
                              {{"PELVARO_SYNC_URL", sink.url()},
                               {"PELVARO_SYNC_INTERVAL_MS", "100"},
                               {"PELVARO_SYNC_BACKOFF_MS", "100,400"},
                               {"PELVARO_LOG", "info"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("SyncWorker sunucudan geçici yanıt aldı: Sunucu HTTP 503 Service Unavailable döndürdü: bakım. "
                       "Olaylar bekliyor"),
            std::string::npos)
      << r.err;
  // Every 100 ms: about 29 pushes in three seconds.
  EXPECT_GE(sink.count(), 3u);
  EXPECT_LE(sink.count(), 12u * static_cast<std::size_t>(test::kSlowBuildFactor));
  auto conn = db::Connection::open(db);
  ASSERT_TRUE(conn);
  auto stmt = conn->prepare("SELECT COUNT(*) FROM outbox_events WHERE status = 'PENDING' AND retry_count = 0");
  ASSERT_TRUE(stmt);
  ASSERT_TRUE(stmt->step());
  EXPECT_EQ(stmt->get_int64(0), 120);
}

// The program itself has no short interval: the variable the test host reads
// changes nothing, and three seconds hold at most one push cycle.
TEST(SyncServeTest, TheProgramIgnoresTheTestInterval) {
  test::TempDir dir;
  const std::string db = dir.file("pelvaro.db");
  plant_backlog(db);
  test::HttpSink sink;
  auto r = test::run_cli(db, {"serve", "--seconds", "3"},
                         {{"PELVARO_SYNC_URL", sink.url()},
                          {"PELVARO_SYNC_INTERVAL_MS", "300"},
                          {"PELVARO_HTTP_PORT", "0"},
                          {"PELVARO_LOG", "info"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("Pelvaro SyncWorker arka plan döngüsü başlatıldı (Aralık: 5s)"), std::string::npos) << r.err;
  EXPECT_LE(sink.received().size(), 1u);
}

}  // namespace
}  // namespace pelvaro::sync
