// The till's sale while the sync worker meets a bad endpoint: `record_sale`
// (5 lines, through the dispatcher) with the worker pushing to a sink on
// 127.0.0.1 that answers at once, against the same while the sink hangs
// (every push held until it times out), refuses every push (400: a batch is
// split once, both halves are refused alike, which is the endpoint's answer,
// and the worker backs off) or answers 503 (the worker backs off).
// The four take turns in blocks of sales on one file, so a busy spell of a
// shared machine falls on all of them. The worker runs as the program runs
// it, on its own thread, with a short interval (20 ms), backoff (20 ms to
// 200 ms) and push time-out (0.5 s and 1 s for each 8 KiB) so that it works
// all the time: the sale must not notice. The file is written with
// synchronous=NORMAL, so the disk's flush does not drown the figures.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "../tests/sync/sync_test_support.hpp"
#include "bench_report.hpp"
#include "core/core.hpp"
#include "core/headless_app.hpp"
#include "db/connection.hpp"
#include "json/json.hpp"
#include "sale_seed.hpp"
#include "sync/http_sync_transport.hpp"
#include "sync/sync_worker.hpp"

namespace {
using namespace pelvaro;
using namespace std::chrono_literals;

enum class Sink { Healthy, Hangs, Refuses, Busy };
constexpr const char* kSinkNames[] = {"answers at once", "hangs", "refuses (400)", "answers 503"};

constexpr int kRounds = 12;
constexpr int kSalesPerBlock = 50;

std::vector<double> g_in_turns;  // seconds per sale, by Sink
std::string g_counts;

void BM_SaleWhileTheSinkMisbehaves(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "pelvaro-bench";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "outbox_sink.db").string();
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);

  core::StartOptions options;
  options.db_path = path;
  options.background_services = false;
  options.database.writer.full_sync = false;
  auto started = core::Core::start(options);
  if (!started) return state.SkipWithError(started.error().display().c_str());
  std::unique_ptr<core::Core> core = std::move(*started);
  core::HeadlessApp app;
  {
    auto seeding = db::Connection::open(path);
    if (!seeding || !seeding->exec(bench::sale_catalog_sql())) return state.SkipWithError("seeding failed");
  }

  std::atomic<Sink> mode{Sink::Healthy};
  std::atomic<bool> closing{false};
  test::HttpSink sink;
  sink.answer_with([&](const test::ReceivedPush&) {
    switch (mode.load()) {
      case Sink::Hangs:
        // Held until the side changes (the push has long timed out by then).
        while (mode.load() == Sink::Hangs && !closing.load()) std::this_thread::sleep_for(5ms);
        return test::SinkAnswer{};
      case Sink::Refuses: return test::SinkAnswer{400, "geçersiz"};
      case Sink::Busy: return test::SinkAnswer{503, "bakım"};
      case Sink::Healthy: break;
    }
    return test::SinkAnswer{};
  });

  sync::SyncWorkerOptions worker_options;
  worker_options.interval = 20ms;
  worker_options.backoff.base = 20ms;
  worker_options.backoff.limit = 200ms;
  auto worker = sync::start_sync_worker(core->db(), sync::new_http_sync_transport(sink.url(), "anahtar", 500ms),
                                        sync::SyncWorkerMode::Background, worker_options);
  if (!worker) return state.SkipWithError(worker.error().c_str());

  std::int64_t n = 0;
  std::string why;
  auto side = [&](Sink s) {
    return [&, s] {
      mode.store(s);
      const std::string args = R"({"sale":)" + json::to_json(bench::five_line_sale(fmt::format("OS-{}", n++))) + "}";
      auto r = core->call("record_sale", args, &app);
      if (!r) why = r.error();
      return r.has_value();
    };
  };
  for (auto _ : state) {
    g_in_turns = benchmarks::in_turns(kRounds, kSalesPerBlock,
                                      {side(Sink::Healthy), side(Sink::Hangs), side(Sink::Refuses), side(Sink::Busy)});
  }
  mode.store(Sink::Healthy);
  closing.store(true);
  (*worker)->stop();
  std::size_t by_status[4] = {0, 0, 0, 0};
  for (const auto& p : sink.received()) {
    by_status[p.status == 200 ? 0 : p.status == 400 ? 1 : p.status == 503 ? 2 : 3] += 1;
  }
  g_counts = fmt::format("{} sales; pushes answered 200: {}, 400: {}, 503: {}, other: {}", n, by_status[0],
                         by_status[1], by_status[2], by_status[3]);
  sink.stop();
  core->shutdown();
  if (g_in_turns.empty()) state.SkipWithError(why.c_str());
}

BENCHMARK(BM_SaleWhileTheSinkMisbehaves)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmarks::Report report;
  benchmark::RunSpecifiedBenchmarks(&report);
  if (!g_counts.empty()) std::printf("%s\n", g_counts.c_str());
  const auto at = [](Sink s) { return g_in_turns.empty() ? 0.0 : g_in_turns[static_cast<std::size_t>(s)]; };
  for (Sink s : {Sink::Healthy, Sink::Hangs, Sink::Refuses, Sink::Busy}) {
    std::printf("record_sale while the sink %s: %.3f ms a sale (median of %d blocks of %d)\n",
                kSinkNames[static_cast<int>(s)], at(s) * 1e3, kRounds, kSalesPerBlock);
  }
  for (Sink s : {Sink::Hangs, Sink::Refuses, Sink::Busy}) {
    report.ratio(fmt::format("record_sale while the sink {} / while it answers at once", kSinkNames[static_cast<int>(s)]), at(s),
                 at(Sink::Healthy), 1.2);
  }
  return report.finish();
}
