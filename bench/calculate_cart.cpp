// calculate_cart with 50 lines through the dispatcher of a started core (the
// call document parsed, the arguments read, the totals written as JSON)
// against the bare calculation on the same lines. The ratio is the price of
// the command layer.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "bench_report.hpp"
#include "core/core.hpp"
#include "core/headless_app.hpp"
#include "sales/vat_calculator.hpp"

namespace {
using namespace pelvaro;

constexpr int kLines = 50;
constexpr std::int64_t kGlobalDiscount = 12345;

std::vector<CartLineInput> cart() {
  const std::int64_t rates[] = {0, 100, 1000, 2000};
  std::vector<CartLineInput> lines;
  for (int i = 0; i < kLines; ++i) {
    lines.push_back({fmt::format("line-{}", i), fmt::format("var-{:04}", i), fmt::format("KMZ-{:04}-M", i),
                     fmt::format("Pamuklu Gömlek {}", i), 19990 + 137 * i, 1 + i % 4, rates[i % 4], i % 5 == 0 ? 500 : 0});
  }
  return lines;
}

std::string cart_args() {
  std::string lines;
  for (const auto& l : cart()) {
    if (!lines.empty()) lines += ',';
    lines += fmt::format(
        R"({{"line_id":"{}","variant_id":"{}","sku":"{}","product_name":"{}","unit_price":{},"quantity":{},"tax_rate":{},"line_discount":{}}})",
        l.line_id, l.variant_id, l.sku, l.product_name, l.unit_price, l.quantity, l.tax_rate, l.line_discount);
  }
  return fmt::format(R"({{"lines":[{}],"globalDiscount":{}}})", lines, kGlobalDiscount);
}

void BM_CalculateCartThroughDispatcher(benchmark::State& state) {
  auto dir = std::filesystem::temp_directory_path() / "pelvaro-bench";
  std::filesystem::create_directories(dir);
  const auto path = (dir / "calculate_cart.db").string();
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  core::StartOptions options;
  options.db_path = path;
  options.background_services = false;
  auto started = core::Core::start(options);
  if (!started) {
    state.SkipWithError(started.error().display().c_str());
    return;
  }
  core::HeadlessApp app;
  const std::string args = cart_args();
  for (auto _ : state) {
    auto outcome = (*started)->call("calculate_cart", args, &app);
    if (!outcome) {
      state.SkipWithError(outcome.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(outcome->data());
  }
  (*started)->shutdown();
}

void BM_CalculateCartBare(benchmark::State& state) {
  const auto lines = cart();
  for (auto _ : state) {
    auto totals = sales::calculate_cart_totals(lines, kGlobalDiscount);
    if (!totals) {
      state.SkipWithError(totals.error().display().c_str());
      break;
    }
    benchmark::DoNotOptimize(totals->net_total);
  }
}

BENCHMARK(BM_CalculateCartThroughDispatcher)->UseRealTime();
BENCHMARK(BM_CalculateCartBare)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  pelvaro::benchmarks::Report report;
  benchmark::RunSpecifiedBenchmarks(&report);
  report.ratio("dispatcher/bare (50 lines)", report.seconds("BM_CalculateCartThroughDispatcher"),
               report.seconds("BM_CalculateCartBare"));
  return report.finish();
}
