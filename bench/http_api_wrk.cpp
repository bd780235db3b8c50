// The local API under wrk on a 50 000-product catalog: /api/v1/units and a
// stock lookup by barcode (a random one of the catalog per request), each
// against a bare handler of the same HTTP server answering a fixed body, all
// in the same run. Prints requests per second, the 99th percentile latency
// and the ratios. Needs wrk (Debian package "wrk"); without it, it says so
// and ends with success.
#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "api_catalog.hpp"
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
  const auto lua = dir / "wrk-request.lua";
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
  if (out.find("Non-2xx") != std::string::npos) std::fprintf(stderr, "wrk saw non-2xx answers:\n%s\n", out.c_str());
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

}  // namespace

int main() {
  if (std::system("command -v wrk >/dev/null 2>&1") != 0) {
    std::puts("wrk is not installed: the HTTP benchmark is skipped (apt-get install wrk)");
    return 0;
  }
  const std::string path = bench::api_catalog_file();
  if (path.empty()) {
    std::fputs("the benchmark catalog could not be built\n", stderr);
    return 1;
  }
  auto opened = db::open_database(path);
  if (!opened) {
    std::fputs("the benchmark catalog could not be opened\n", stderr);
    return 1;
  }
  ::setenv("PELVARO_LOCAL_API_TOKEN", kToken, 1);
  auto api = http_api::start_local_http_api(opened->state, http_api::LocalApiOptions{std::uint16_t{0}, std::nullopt});
  auto bare = http_api::HttpServer::bind("127.0.0.1", 0, [](const http_api::HttpRequest&) {
    return http_api::HttpResponse{200, {{"Content-Type", "application/json"}}, R"({"status":"ok"})"};
  });
  if (!api || !bare) {
    std::fputs("a server could not be started\n", stderr);
    return 1;
  }
  std::thread bare_thread([&] { (*bare)->serve(); });

  const auto baseline = run_wrk((*bare)->port(), fixed_path_script("/"));
  const auto units = run_wrk(api->bound_port(), fixed_path_script("/api/v1/units"));
  const auto stock = run_wrk(api->bound_port(), stock_lookup_script());
  (*bare)->stop();
  bare_thread.join();
  api->stop();
  if (!baseline || !units || !stock) {
    std::fputs("wrk gave no result\n", stderr);
    return 1;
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
  return 0;
}
