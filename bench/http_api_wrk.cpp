// The local API under wrk on a 50 000-product catalog: /api/v1/units and a
// stock lookup by barcode (a random one of the catalog per request), each
// against a bare handler of the same HTTP server answering a fixed body, all
// in the same run. Then the stock lookup alone and while four other
// processes sell on the same file (record_sale through their own
// dispatchers), and the sales alone and while the API is under wrk, the
// sides taking turns (alone, both, both, alone, twice). Prints requests per
// second, the 99th percentile latencies and the ratios; the goal is on the
// sale's 99th percentile with the API loaded against alone (<= 1.2x, the
// median of the four steps' p99 on each side). Needs wrk
// (Debian package "wrk", which make bench installs); without it, or with a
// wrk run that saw answers other than 2xx or socket errors, the run fails.
#include <fmt/format.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <system_error>
#include <thread>

#include "api_catalog.hpp"
#include "bench_report.hpp"
#include "core/core.hpp"
#include "core/headless_app.hpp"
#include "json/json.hpp"
#include "sale_seed.hpp"
#include "http_api/http_server.hpp"
#include "http_api/local_http_api.hpp"

namespace {
using namespace pelvaro;

constexpr const char* kToken = "bench-token-0123456789";

struct WrkResult {
  double requests_per_second = 0;
  double p99_ms = 0;
};

double to_ms(double value, const std::string& unit) {
  if (unit == "us") return value / 1000.0;
  if (unit == "s") return value * 1000.0;
  if (unit == "m") return value * 60'000.0;
  return value;  // ms
}

std::optional<WrkResult> run_wrk(int port, const std::string& script) {
  const auto dir = std::filesystem::temp_directory_path() / "pelvaro-bench";
  const auto lua = dir / fmt::format("wrk-request-{}.lua", ::getpid());
  if (FILE* f = std::fopen(lua.c_str(), "w")) {
    std::fputs(script.c_str(), f);
    std::fclose(f);
  } else {
    return std::nullopt;
  }
  const std::string cmd =
      fmt::format("wrk -t2 -c16 -d3s --latency -s {} http://127.0.0.1:{}/ 2>&1", lua.string(), port);
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  ::pclose(p);
  std::smatch m;
  WrkResult r;
  if (!std::regex_search(out, m, std::regex(R"(Requests/sec:\s+([0-9.]+))"))) {
    std::fprintf(stderr, "%s\n", out.c_str());
    return std::nullopt;
  }
  r.requests_per_second = std::stod(m[1]);
  if (std::regex_search(out, m, std::regex(R"(\n\s+99%\s+([0-9.]+)(us|ms|s|m)\b)"))) {
    r.p99_ms = to_ms(std::stod(m[1]), m[2]);
  }
  // Figures of refused or lost requests measure nothing: such a run has no result.
  if (out.find("Non-2xx") != std::string::npos || out.find("Socket errors") != std::string::npos) {
    std::fprintf(stderr, "wrk saw answers other than 2xx or socket errors:\n%s\n", out.c_str());
    return std::nullopt;
  }
  return r;
}

std::string fixed_path_script(const std::string& path) {
  return fmt::format("wrk.method = \"GET\"\nwrk.path = \"{}\"\nwrk.headers[\"x-local-token\"] = \"{}\"\n", path,
                     kToken);
}

std::string stock_lookup_script() {
  return fmt::format(
      "wrk.headers[\"x-local-token\"] = \"{}\"\n"
      "request = function()\n"
      "  local i = math.random(0, {})\n"
      "  return wrk.format(\"GET\", string.format(\"/api/v1/warehouse/wh-01/stock?barcode=869%010d\", i))\n"
      "end\n",
      kToken, bench::kApiProducts - 1);
}

constexpr int kSellers = 4;
constexpr int kSeconds = 3;
// Rounds of (alone, both) or (both, alone): each side runs once a round.
constexpr int kRounds = 4;

// The sellers start together once each has opened the file and started its
// dispatcher: each writes a byte to `ready` when it has, and the sales start
// when the benchmark closes `go` (every seller's read of it then ends), so
// that no seller's start-up falls inside wrk's run.
constexpr int kReadyFd = 3;
constexpr int kGoFd = 4;

// One selling process: once told to go, sales through its own dispatcher
// until the time is up, each sale's latency in microseconds on a line of
// `out`.
int sell(const std::string& path, const std::string& tag, const std::string& out) {
  core::StartOptions options;
  options.db_path = path;
  options.background_services = false;
  auto core = core::Core::start(options);
  if (!core) return 2;
  core::HeadlessApp app;
  std::ofstream file(out);
  const char ready = 1;
  if (::write(kReadyFd, &ready, 1) != 1) return 4;
  ::close(kReadyFd);
  char ignored = 0;
  while (::read(kGoFd, &ignored, 1) > 0) {
  }
  ::close(kGoFd);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds);
  for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
    const std::string args =
        R"({"sale":)" + json::to_json(bench::five_line_sale(fmt::format("W{}-{}-{}", tag, ::getpid(), i))) + "}";
    const auto start = std::chrono::steady_clock::now();
    auto r = (*core)->call("record_sale", args, &app);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    if (!r) {
      std::fprintf(stderr, "record_sale: %s\n", r.error().c_str());
      return 3;
    }
    file << us << "\n";
  }
  (*core)->shutdown();
  return 0;
}

struct Sellers {
  std::vector<pid_t> pids;
  std::vector<std::string> files;
  int ready = -1;  // read end: a byte from each seller that is ready
  int go = -1;     // write end: closed to start the sales
};

Sellers start_sellers(const std::string& path, const std::string& tag) {
  Sellers s;
  int ready[2], go[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return s;
  if (::pipe2(go, O_CLOEXEC) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return s;
  }
  s.ready = ready[0];
  s.go = go[1];
  // Descriptors 3 and 4 are the process's own files long before this.
  if (ready[1] <= kGoFd || go[0] <= kGoFd) {
    ::close(ready[1]);
    ::close(go[0]);
    return s;
  }
  // The sellers' ends, as descriptors 3 and 4 of each seller only.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ready[1], kReadyFd);
  posix_spawn_file_actions_adddup2(&actions, go[0], kGoFd);
  const auto dir = std::filesystem::temp_directory_path() / "pelvaro-bench";
  for (int k = 0; k < kSellers; ++k) {
    const std::string out = (dir / fmt::format("seller-{}-{}-{}.txt", ::getpid(), tag, k)).string();
    const std::string self = "/proc/self/exe";
    const std::string sub_tag = fmt::format("{}{}", tag, k);
    std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>("--sell"),
                               const_cast<char*>(path.c_str()), const_cast<char*>(sub_tag.c_str()),
                               const_cast<char*>(out.c_str()), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
      s.pids.push_back(pid);
      s.files.push_back(out);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(ready[1]);
  ::close(go[0]);
  return s;
}

// Waits until every seller is ready (false when one ended first), then
// starts their sales.
bool start_selling(Sellers& s) {
  int ready = 0;
  char byte = 0;
  while (ready < kSellers && ::read(s.ready, &byte, 1) == 1) ++ready;
  ::close(s.ready);
  ::close(s.go);
  return ready == kSellers;
}

// Waits for the sellers; their latencies, or none when one failed.
std::optional<std::vector<double>> finish_sellers(const Sellers& s) {
  bool ok = s.pids.size() == kSellers;
  for (pid_t pid : s.pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  if (!ok) return std::nullopt;
  std::vector<double> us;
  for (const auto& f : s.files) {
    std::ifstream in(f);
    for (double v = 0; in >> v;) us.push_back(v);
  }
  return us;
}

bool copy_database(const std::string& from, const std::string& to) {
  auto source = db::Connection::open(from);
  if (!source) return false;
  auto copy = source->prepare("VACUUM INTO ?1");
  return copy && copy->bind_all(to) && copy->run();
}

double p99(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--sell") return sell(argv[2], argv[3], argv[4]);
  benchmarks::Report report;
  if (std::system("command -v wrk >/dev/null 2>&1") != 0) {
    report.fail("wrk is not installed (Debian package \"wrk\"; make bench installs it)");
    return report.finish();
  }
  const std::string catalog = bench::api_catalog_file();
  if (catalog.empty()) {
    report.fail("the benchmark catalog could not be built");
    return report.finish();
  }
  // The sales go to a fresh copy of the catalog: the shared file keeps its
  // 50 000 products and no sales from earlier runs pile up. The copy, the
  // wrk script and the sellers' figures are this run's own, so that runs in
  // the same temporary folder at the same time do not write into each other.
  const std::string path =
      (std::filesystem::path(catalog).parent_path() / fmt::format("api-wrk-{}.db", ::getpid())).string();
  struct RemovedAtEnd {
    std::string path;
    ~RemovedAtEnd() {
      std::error_code ignored;
      for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ignored);
    }
  } copy_removed{path};
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  if (!copy_database(catalog, path)) {
    report.fail("the benchmark catalog could not be copied");
    return report.finish();
  }
  {
    auto seeding = db::Connection::open(path);
    if (!seeding || !db::apply_connection_pragmas(*seeding) || !seeding->exec(bench::sale_catalog_sql())) {
      report.fail("the sale catalog could not be added");
      return report.finish();
    }
  }
  auto opened = db::open_database(path);
  if (!opened) {
    report.fail("the benchmark catalog could not be opened");
    return report.finish();
  }
  ::setenv("PELVARO_LOCAL_API_TOKEN", kToken, 1);
  auto api = http_api::start_local_http_api(opened->state, http_api::LocalApiOptions{std::uint16_t{0}, std::nullopt, {}, path});
  auto bare = http_api::HttpServer::bind("127.0.0.1", 0, [](const http_api::HttpRequest&) {
    return http_api::HttpResponse{200, {{"Content-Type", "application/json"}}, R"({"status":"ok"})"};
  });
  if (!api || !bare) {
    report.fail("a server could not be started");
    return report.finish();
  }
  std::thread bare_thread([&] { (*bare)->serve(); });

  const auto baseline = run_wrk((*bare)->port(), fixed_path_script("/"));
  const auto units = run_wrk(api->bound_port(), fixed_path_script("/api/v1/units"));
  const auto stock = run_wrk(api->bound_port(), stock_lookup_script());
  (*bare)->stop();
  bare_thread.join();

  // The lookup and the sales, alone and together, in the order alone, both,
  // both, alone.
  std::vector<WrkResult> lookup_alone, lookup_selling;
  std::vector<double> sales_alone, sales_loaded;          // every sale's latency, per side
  std::vector<double> step_p99_alone, step_p99_loaded;    // each step's p99, per side
  for (int round = 0; round < kRounds; ++round) {
    for (int step = 0; step < 2; ++step) {
      const bool together = (round + step) % 2 == 1;
      if (together) {
        Sellers sellers = start_sellers(path, fmt::format("b{}", round));
        if (!start_selling(sellers)) report.fail("a selling process did not start");
        auto wrk = run_wrk(api->bound_port(), stock_lookup_script());
        auto sold = finish_sellers(sellers);
        if (!wrk || !sold) report.fail("the lookup while four processes sell gave no result");
        if (wrk) lookup_selling.push_back(*wrk);
        if (sold) {
          sales_loaded.insert(sales_loaded.end(), sold->begin(), sold->end());
          step_p99_loaded.push_back(p99(*sold));
        }
      } else {
        auto wrk = run_wrk(api->bound_port(), stock_lookup_script());
        Sellers sellers = start_sellers(path, fmt::format("a{}", round));
        if (!start_selling(sellers)) report.fail("a selling process did not start");
        auto sold = finish_sellers(sellers);
        if (!wrk || !sold) report.fail("the lookup or the sales alone gave no result");
        if (wrk) lookup_alone.push_back(*wrk);
        if (sold) {
          sales_alone.insert(sales_alone.end(), sold->begin(), sold->end());
          step_p99_alone.push_back(p99(*sold));
        }
      }
    }
  }
  api->stop();
  if (!baseline || !units || !stock) {
    report.fail("wrk gave no result for the bare handler, /api/v1/units or the stock lookup");
    return report.finish();
  }
  std::printf("%-44s %12s %10s %10s %10s\n", "target (wrk -t2 -c16 -d3s)", "req/s", "p99 ms", "req/s x", "p99 x");
  auto line = [&](const char* name, const WrkResult& r) {
    std::printf("%-44s %12.0f %10.3f %10.2f %10.2f\n", name, r.requests_per_second, r.p99_ms,
                r.requests_per_second / baseline->requests_per_second,
                baseline->p99_ms > 0 ? r.p99_ms / baseline->p99_ms : 0.0);
  };
  line("bare handler, fixed body", *baseline);
  line("/api/v1/units", *units);
  line("stock lookup by barcode, 50 000 products", *stock);

  auto mean = [](const std::vector<WrkResult>& runs) {
    WrkResult m;
    for (const auto& r : runs) {
      m.requests_per_second += r.requests_per_second / static_cast<double>(runs.size());
      m.p99_ms += r.p99_ms / static_cast<double>(runs.size());
    }
    return m;
  };
  const WrkResult alone = mean(lookup_alone), selling = mean(lookup_selling);
  line("stock lookup alone (mean of 4 runs)", alone);
  line("stock lookup while 4 processes sell (mean of 4)", selling);
  std::printf("record_sale p99, 4 processes, API idle: %.3f ms (%zu sales)\n", p99(sales_alone) / 1000,
              sales_alone.size());
  std::printf("record_sale p99, 4 processes, API under wrk: %.3f ms (%zu sales)\n", p99(sales_loaded) / 1000,
              sales_loaded.size());
  report.ratio("stock lookup req/s while 4 processes sell / alone", selling.requests_per_second,
               alone.requests_per_second);
  report.ratio("stock lookup p99 while 4 processes sell / alone", selling.p99_ms, alone.p99_ms);
  // The goal is judged on the median of the steps' p99s, so that one busy
  // spell of a shared machine in one step does not decide it.
  const double median_loaded = benchmarks::median(step_p99_loaded), median_alone = benchmarks::median(step_p99_alone);
  std::printf("record_sale p99, median of %d steps: API idle %.3f ms, API under wrk %.3f ms\n", kRounds,
              median_alone / 1000, median_loaded / 1000);
  report.ratio("record_sale p99 with the API under wrk / API idle (4 selling processes, median of the steps)",
               median_loaded, median_alone, 1.2);
  return report.finish();
}
