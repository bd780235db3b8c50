// The till while the back office works, at 100 000 and 1 000 000 stock rows:
// a sale (record_sale, five lines, through the dispatcher, the disk flushed
// at every commit as the shop runs) during the first dashboard read of the
// file (its stock figures counted afresh, as in a fresh process or after
// another process wrote), during a 20 000-row product import, and right
// after the local API served a page of products and a sale was written;
// during a till's name search of the products, and right after the local
// API served a page of products and a sale was written; each against sales
// alone on the same file, the two sides taking turns in rounds, judged at
// the median and at the 90th percentile. Then the sale on two cores beside
// four busy programs, whose p99 has an absolute goal, by both roads in
// turns: Core::call (the command on the caller's thread) and the window's
// (the dispatcher hands it to the task pool and the caller waits).
#include <fmt/format.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_files.hpp"
#include "bench_report.hpp"
#include "catalog/bulk_import.hpp"
#include "core/core.hpp"
#include "db/transaction.hpp"
#include "http_api/local_api_state.hpp"
#include "http_api/router.hpp"
#include "http_api/routes.hpp"
#include "json/json.hpp"
#include "platform/digest.hpp"
#include "sale_seed.hpp"

namespace {
using namespace pelvaro;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 8;
constexpr int kImportRows = 20'000;
constexpr double kBesideGoal = 1.5;
constexpr double kBesideP90Goal = 2.0;
constexpr double kCrowdedP99GoalMs = 50.0;
constexpr const char* kToken = "bench-token-0123456789";

// Stock rows keyed by variant, ten to a product, and the sale's catalog.
db::DbResult<void> fill(db::Connection& c, int rows) {
  auto tx = db::Transaction::begin(c);
  if (!tx) return std::unexpected(tx.error());
  const std::string series = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?1 - 1) ";
  const std::string statements[] = {
      series +
          "INSERT INTO products (id, product_type, code, name, unit_id, purchase_price, sale_price, min_stock_level, "
          "is_active, created_at) SELECT printf('p-%07d', i), 'VARIANT', printf('K-%07d', i), printf('Ürün %d', i), "
          "'unit-adet', 500 + i % 100, 1000 + i % 100, 3, 1, 1600000000 + i FROM n",
      series +
          "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
          "SELECT printf('ws-%07d', i), 'wh-0' || (1 + i % 3), printf('p-%07d', i / 10), printf('v-%07d', i), "
          "i % 13 - 1, 0 FROM n",
  };
  for (std::size_t k = 0; k < std::size(statements); ++k) {
    auto st = c.prepare(statements[k]);
    if (!st) return std::unexpected(st.error());
    if (auto b = st->bind_all(k == 0 ? rows / 10 : rows); !b) return b;
    if (auto r = st->run(); !r) return r;
  }
  if (auto r = c.exec(bench::sale_catalog_sql()); !r) return r;
  return tx->commit();
}

std::string till_file(int rows) {
  return benchmarks::reusable_file(
      fmt::format("till-{}.db", rows), "SELECT COUNT(*) FROM warehouse_stocks", rows + bench::kSaleLines,
      "DELETE FROM sale_items; DELETE FROM sales; DELETE FROM barcodes; DELETE FROM warehouse_stocks; "
      "DELETE FROM product_variants; DELETE FROM products; DELETE FROM product_templates;",
      [rows](db::Connection& c) { return fill(c, rows); });
}

// Counts the import's progress events.
class ImportWatch : public platform::AppHandle {
 public:
  void emit(std::string_view event, std::string) override {
    if (event == catalog::kImportProgressEvent) chunks.fetch_add(1);
  }
  std::atomic<int> chunks{0};
};

struct Till {
  int rows = 0;
  std::string path;
  std::unique_ptr<core::Core> core;
  ImportWatch app;
  http_api::LocalApiState api;
  std::vector<http_api::Route> routes;
  int sold = 0;

  bool open(int n) {
    rows = n;
    path = till_file(n);
    if (path.empty()) return false;
    core::StartOptions options;
    options.db_path = path;
    options.background_services = false;
    options.database.writer.full_sync = true;
    auto started = core::Core::start(options);
    if (!started) {
      std::fprintf(stderr, "%s\n", started.error().display().c_str());
      return false;
    }
    core = std::move(*started);
    api.reads = std::make_shared<http_api::ApiReads>(core->db(), path);
    api.api_token_digest = platform::sha256(kToken);
    routes = http_api::local_api_routes();
    // Imported rows of an earlier run go.
    return clear_imports() && dashboard();
  }

  // One sale through Core::call, or with `window` through the window's
  // road (the dispatcher, the task pool, the caller waiting for the reply);
  // its latency in milliseconds, or a negative figure on failure.
  double sale(bool window = false) {
    const std::string receipt = fmt::format("T{}-{}-{}", rows, ::getpid(), sold++);
    std::string args = R"({"sale":)" + json::to_json(bench::five_line_sale(receipt)) + "}";
    const auto start = Clock::now();
    core::Outcome r;
    if (window) {
      std::promise<core::Outcome> answer;
      auto got = answer.get_future();
      core::Reply reply{[&answer](std::string json) { answer.set_value(std::move(json)); },
                        [&answer](std::string error) { answer.set_value(std::unexpected(std::move(error))); }};
      if (!core->dispatcher().dispatch("record_sale", core::Payload{std::move(args), false}, &app, std::move(reply))) {
        return -1;
      }
      r = got.get();
    } else {
      r = core->call("record_sale", args, &app);
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!r) {
      std::fprintf(stderr, "record_sale: %s\n", r.error().c_str());
      return -1;
    }
    return ms;
  }

  // A till's search of the products by a part of their names.
  bool name_search(int k) {
    auto r = core->call("erp_list_products", fmt::format(R"({{"search":"ürün {}","limit":50}})", 17 + k), &app);
    if (!r) std::fprintf(stderr, "erp_list_products: %s\n", r.error().c_str());
    return r.has_value();
  }

  bool dashboard() {
    auto r = core->call("erp_get_dashboard_metrics", "{}", &app);
    if (!r) std::fprintf(stderr, "erp_get_dashboard_metrics: %s\n", r.error().c_str());
    return r.has_value();
  }

  // Another connection writes the file: the writer's kept stock figures
  // are counted afresh at the next dashboard read, as in a fresh process.
  bool written_elsewhere() {
    auto conn = db::Connection::open(path);
    return conn && conn->exec("UPDATE warehouse_stocks SET updated_at = updated_at + 1 WHERE id = 'ws-0000000'");
  }

  bool clear_imports() {
    auto r = core->db().write([](db::Connection& c) {
      return c.exec(
          "BEGIN; DELETE FROM warehouse_stocks WHERE product_id GLOB 'imp-*'; "
          "DELETE FROM products WHERE id GLOB 'imp-*'; COMMIT;");
    });
    if (!r) std::fprintf(stderr, "clearing the imports: %s\n", r.error().display().c_str());
    return r.has_value();
  }

  bool api_page() {
    http_api::HttpRequest req;
    req.method = "GET";
    req.target = "/api/v1/products?page=1";
    req.headers = {{"Host", "127.0.0.1"}, {"x-local-token", kToken}};
    auto res = http_api::handle_local_api_request(api, routes, req);
    if (res.status != 200) std::fprintf(stderr, "GET products: %d\n", res.status);
    return res.status == 200;
  }
};

std::string import_args(int round) {
  std::string rows;
  rows.reserve(static_cast<std::size_t>(kImportRows) * 260);
  for (int i = 0; i < kImportRows; ++i) {
    if (i) rows += ',';
    rows += fmt::format(
        R"({{"id":"imp-{0}-{1}","product_type":"SIMPLE","code":"IMP-{0}-{1}","name":"İthal {1}",)"
        R"("category_id":null,"brand_id":null,"unit_id":"unit-adet","vat_rate":1000,"purchase_price":500,)"
        R"("sale_price":1000,"min_stock_level":1,"barcodes":[],"initial_stock":3,"warehouse_id":"wh-02"}})",
        round, i);
  }
  return R"({"products":[)" + rows + "]}";
}

// Sales one after another while `busy` runs on a thread of its own; the
// latencies of the sales that began and ended while it ran.
template <class Busy, class Started>
bool sales_during(Till& till, Busy&& busy, Started&& started, std::vector<double>& during) {
  std::atomic<bool> running{true};
  bool ok = true;
  std::thread worker([&] {
    ok = busy();
    running.store(false);
  });
  while (running.load() && !started()) std::this_thread::yield();
  while (running.load()) {
    const double ms = till.sale();
    if (ms < 0) {
      ok = false;
      break;
    }
    if (running.load()) during.push_back(ms);
  }
  worker.join();
  return ok;
}

bool alone(Till& till, std::size_t n, std::vector<double>& out) {
  for (std::size_t k = 0; k < std::max<std::size_t>(n, 3); ++k) {
    const double ms = till.sale();
    if (ms < 0) return false;
    out.push_back(ms);
  }
  return true;
}

// The value below which `share` of `v` falls.
double percentile(std::vector<double> v, double share) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(static_cast<double>(v.size()) * share))];
}

void judge(benchmarks::Report& report, const std::string& what, std::vector<double> beside, std::vector<double> alone) {
  const double b = benchmarks::median(beside), a = benchmarks::median(alone);
  const double b90 = percentile(beside, 0.9), a90 = percentile(alone, 0.9);
  std::printf("%s: %zu sales beside it, p50 %.2f ms, p90 %.2f ms, max %.2f ms; alone %zu, p50 %.2f ms, p90 %.2f ms\n",
              what.c_str(), beside.size(), b, b90, percentile(beside, 1.0), alone.size(), a, a90);
  if (beside.size() < 5) {
    report.fail(what + ": fewer than 5 sales fell within it");
    return;
  }
  report.ratio(what + " / alone, p50", b, a, kBesideGoal);
  report.ratio(what + " / alone, p90", b90, a90, kBesideP90Goal);
}

// `only`: one of "dashboard", "search", "import", "api", "crowded", or empty
// for all.
std::string g_only;
bool wanted(const char* part) { return g_only.empty() || g_only == part; }

void beside_the_back_office(benchmarks::Report& report, Till& till) {
  const std::string at = fmt::format("at {} stock rows", till.rows);
  // The first dashboard read of the file.
  if (wanted("dashboard")) {
    std::vector<double> beside, single;
    for (int round = 0; round < kRounds; ++round) {
      if (!till.written_elsewhere()) return report.fail("the write of another connection failed");
      const std::size_t before = beside.size();
      std::atomic<bool> began{false};
      const auto start = Clock::now();
      if (!sales_during(
              till, [&] { began = true; return till.dashboard(); },
              [&] { return began.load() && Clock::now() - start > std::chrono::milliseconds(1); }, beside)) {
        return report.fail("the dashboard's first read failed");
      }
      if (!alone(till, beside.size() - before, single)) return report.fail("a sale failed");
    }
    judge(report, "sale during the dashboard's first read " + at, beside, single);
  }
  // A till's name searches, one after another for a while.
  if (wanted("search")) {
    std::vector<double> beside, single;
    for (int round = 0; round < kRounds; ++round) {
      const std::size_t before = beside.size();
      std::atomic<bool> began{false};
      const auto start = Clock::now();
      if (!sales_during(
              till,
              [&] {
                began = true;
                for (int k = 0; Clock::now() - start < std::chrono::milliseconds(400); ++k) {
                  if (!till.name_search(k)) return false;
                }
                return true;
              },
              [&] { return began.load() && Clock::now() - start > std::chrono::milliseconds(1); }, beside)) {
        return report.fail("the name search failed");
      }
      if (!alone(till, beside.size() - before, single)) return report.fail("a sale failed");
    }
    judge(report, "sale during the till's name searches " + at, beside, single);
  }
  // A 20 000-row import.
  if (wanted("import")) {
    std::vector<double> beside, single;
    for (int round = 0; round < kRounds / 2; ++round) {
      std::string args = import_args(round);
      const int chunks = till.app.chunks.load();
      const std::size_t before = beside.size();
      if (!sales_during(
              till,
              [&] {
                auto r = till.core->call("erp_bulk_create_products", std::move(args), &till.app);
                if (!r) std::fprintf(stderr, "erp_bulk_create_products: %s\n", r.error().c_str());
                return r.has_value() && r->rfind(fmt::format(R"({{"success_count":{},)", kImportRows), 0) == 0;
              },
              [&] { return till.app.chunks.load() > chunks; }, beside)) {
        return report.fail("the import failed");
      }
      if (!till.clear_imports() || !alone(till, beside.size() - before, single)) return report.fail("a sale failed");
    }
    judge(report, "sale during a 20 000-row import " + at, beside, single);
  }
  // Right after an API page and a sale.
  if (wanted("api")) {
    std::vector<double> beside, single;
    for (int round = 0; round < kRounds * 4; ++round) {
      if (!till.api_page() || till.sale() < 0) return report.fail("the API page or its sale failed");
      const double after = till.sale();
      if (till.sale() < 0) return report.fail("a sale failed");
      const double next = till.sale();
      if (after < 0 || next < 0) return report.fail("a sale failed");
      beside.push_back(after);
      single.push_back(next);
    }
    judge(report, "sale right after an API page and a sale " + at, beside, single);
  }
}

// The sale on two cores shared with four programs that keep them busy.
void crowded(benchmarks::Report& report, Till& till) {
  cpu_set_t all;
  if (::sched_getaffinity(0, sizeof all, &all) != 0) return report.fail("the cores could not be read");
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int core = 0, taken = 0; core < CPU_SETSIZE && taken < 2; ++core) {
    if (CPU_ISSET(core, &all)) {
      CPU_SET(core, &two);
      ++taken;
    }
  }
  // Every thread of the process, the writer's and the pool's too.
  std::vector<pid_t> tasks;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    tasks.push_back(static_cast<pid_t>(std::stoi(entry.path().filename().string())));
  }
  for (pid_t t : tasks) (void)::sched_setaffinity(t, sizeof two, &two);
  std::vector<pid_t> busy;
  for (int k = 0; k < 4; ++k) {
    const pid_t child = ::fork();
    if (child == 0) {
      volatile unsigned long spin = 0;
      for (;;) spin = spin + 1;
    }
    if (child > 0) busy.push_back(child);
  }
  // The two roads in turns, ten sales at a time.
  std::vector<double> ms, window;
  bool ok = busy.size() == 4;
  for (int k = 0; ok && k < 400; ++k) {
    const bool by_window = (k / 10) % 2 == 1;
    const double m = till.sale(by_window);
    if (m < 0) ok = false;
    (by_window ? window : ms).push_back(m);
  }
  for (pid_t child : busy) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  for (pid_t t : tasks) (void)::sched_setaffinity(t, sizeof all, &all);
  if (!ok) return report.fail("a sale on two crowded cores failed");
  const double p50 = percentile(ms, 0.5), p99 = percentile(ms, 0.99);
  std::printf("sale on 2 cores beside 4 busy programs at %d stock rows: Core::call p50 %.2f ms, p99 %.2f ms; "
              "the window's road p50 %.2f ms, p99 %.2f ms\n",
              till.rows, p50, p99, percentile(window, 0.5), percentile(window, 0.99));
  report.figure(fmt::format("sale p99 on 2 cores beside 4 busy programs at {} stock rows", till.rows), p99, "ms",
                kCrowdedP99GoalMs);
  report.figure(fmt::format("sale p99 by the window's road on 2 crowded cores at {} stock rows", till.rows),
                percentile(window, 0.99), "ms", kCrowdedP99GoalMs);
  report.ratio(fmt::format("Core::call / the window's road on 2 crowded cores at {} stock rows, p50", till.rows), p50,
               percentile(window, 0.5));
}

}  // namespace

// bench_till_beside_back_office [dashboard|search|import|api|crowded [ROWS]]: all
// of them at both sizes, or one part (at one size).
int main(int argc, char** argv) {
  benchmarks::Report report;
  if (argc > 1) g_only = argv[1];
  std::vector<int> sizes{100'000, 1'000'000};
  if (argc > 2) sizes = {std::atoi(argv[2])};
  for (int rows : sizes) {
    Till till;
    if (!till.open(rows)) {
      std::fprintf(stderr, "the %d-row file could not be opened\n", rows);
      return 1;
    }
    benchmarks::flush_written_files();
    beside_the_back_office(report, till);
    if (wanted("crowded")) crowded(report, till);
  }
  return report.finish();
}
