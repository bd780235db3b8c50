// calculate_cart with 50 lines through the dispatcher of a started core (the
// call document parsed, the arguments read, the totals written as JSON)
// against a straightforward handler of the same call: nlohmann-json parses
// the same text into the same structs, the same calculation runs, and
// nlohmann-json dumps the same answer. The bare calculation on the lines is
// measured too.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include "bench_report.hpp"
#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "core/headless_app.hpp"
#include "sales/vat_calculator.hpp"

namespace {
using namespace pelvaro;

// With 50 lines the four tax rates don't divide evenly: the first two in the table get 13 lines
// each, the last two 12 each.
constexpr int kLines = 50;
constexpr std::int64_t kGlobalDiscount = 12345;

std::vector<CartLineInput> cart() {
  const std::int64_t rates[] = {0, 100, 1000, 2000};
  std::vector<CartLineInput> lines;
  for (int i = 0; i < kLines; ++i) {
    // The values are matched to CartLineInput by position, so their order must follow the
    // struct's; two swapped integers would still compile. Indexes divisible by 5 carry a line
    // discount of 500, ten lines in all.
    lines.push_back({fmt::format("line-{}", i), fmt::format("var-{:04}", i), fmt::format("KMZ-{:04}-M", i),
                     fmt::format("Pamuklu Gömlek {}", i), 19990 + 137 * i, 1 + i % 4, rates[i % 4], i % 5 == 0 ? 500 : 0});
  }
  return lines;
}

// Doubled braces are fmt's escape for a literal brace. The strings go in without JSON escaping,
// which holds as long as cart() puts no quote, backslash or control character in them.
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

// Starting the core and building the arguments come before the state loop, so only the calls are
// timed. The benchmark library may run this function several times while it looks for an iteration
// count, and each run starts a core of its own.
void BM_CalculateCartThroughDispatcher(benchmark::State& state) {
  auto dir = std::filesystem::temp_directory_path() / "pelvaro-bench";
  std::filesystem::create_directories(dir);
  const auto path = (dir / "calculate_cart.db").string();
  // The -wal and -shm companions go with the database, so that nothing of an earlier run's file is
  // carried into the new one.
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
      // Leaves the loop rather than the function, so the core is still shut down.
      break;
    }
    // Marks the answer as used, so the compiler can't drop the work that made it.
    benchmark::DoNotOptimize(outcome->data());
  }
  (*started)->shutdown();
}

// The lines are built once outside the loop and no JSON is read or written, which leaves the
// calculation alone in the timing.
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

// The same call written the plain way with nlohmann-json.
nlohmann::json line_json(const CartLineTotals& l) {
  // Each inner pair starts with a string, so nlohmann-json builds an object from the list and not
  // an array of arrays.
  return {{"line_id", l.line_id},
          {"variant_id", l.variant_id},
          {"sku", l.sku},
          {"product_name", l.product_name},
          {"unit_price", l.unit_price},
          {"quantity", l.quantity},
          {"gross_amount", l.gross_amount},
          {"line_discount", l.line_discount},
          {"proportional_discount", l.proportional_discount},
          {"total_discount", l.total_discount},
          {"net_amount", l.net_amount},
          {"tax_rate", l.tax_rate},
          {"taxable_amount", l.taxable_amount},
          {"tax_amount", l.tax_amount}};
}

// at() throws on a missing key, so the keys read here must stay those cart_args() writes:
// snake_case within a line, but globalDiscount at the top.
std::string nlohmann_handler(const std::string& args) {
  const auto doc = nlohmann::json::parse(args);
  std::vector<CartLineInput> lines;
  for (const auto& l : doc.at("lines")) {
    lines.push_back({l.at("line_id").get<std::string>(), l.at("variant_id").get<std::string>(),
                     l.at("sku").get<std::string>(), l.at("product_name").get<std::string>(),
                     l.at("unit_price").get<std::int64_t>(), l.at("quantity").get<std::int64_t>(),
                     l.at("tax_rate").get<std::int64_t>(), l.at("line_discount").get<std::int64_t>()});
  }
  auto totals = sales::calculate_cart_totals(lines, doc.at("globalDiscount").get<std::int64_t>());
  if (!totals) return totals.error().display();
  // Made an array explicitly, because a default nlohmann::json is null and would be dumped as null
  // if there were no groups.
  nlohmann::json groups = nlohmann::json::array();
  for (const auto& g : totals->tax_groups) {
    groups.push_back({{"tax_rate", g.tax_rate},
                      {"tax_rate_percent", g.tax_rate_percent},
                      {"gross_amount", g.gross_amount},
                      {"discount_amount", g.discount_amount},
                      {"net_amount", g.net_amount},
                      {"taxable_amount", g.taxable_amount},
                      {"tax_amount", g.tax_amount}});
  }
  nlohmann::json out_lines = nlohmann::json::array();
  for (const auto& l : totals->lines) out_lines.push_back(line_json(l));
  return nlohmann::json{{"gross_total", totals->gross_total},
                        {"line_discounts_total", totals->line_discounts_total},
                        {"global_discount", totals->global_discount},
                        {"total_discount", totals->total_discount},
                        {"net_total", totals->net_total},
                        {"tax_exclusive_total", totals->tax_exclusive_total},
                        {"tax_total", totals->tax_total},
                        {"tax_groups", std::move(groups)},
                        {"lines", std::move(out_lines)}}
      .dump();
}

void BM_CalculateCartNlohmannHandler(benchmark::State& state) {
  const std::string args = cart_args();
  for (auto _ : state) {
    auto out = nlohmann_handler(args);
    benchmark::DoNotOptimize(out.data());
  }
}

// The dispatcher's call and the nlohmann-json handler in turns, in blocks
// of calls.
std::vector<double> g_in_turns;
// Both sides run within one benchmark, so a drift in the machine's speed falls on both and largely
// cancels out in their ratio.
void BM_CalculateCartInTurns(benchmark::State& state) {
  auto dir = std::filesystem::temp_directory_path() / "pelvaro-bench";
  std::filesystem::create_directories(dir);
  const auto path = (dir / "calculate_cart-turns.db").string();
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  core::StartOptions options;
  options.db_path = path;
  options.background_services = false;
  auto started = core::Core::start(options);
  if (!started) return state.SkipWithError(started.error().display().c_str());
  core::HeadlessApp app;
  const std::string args = cart_args();
  // The order matters: main() reads index 0 as the dispatcher and index 1 as the nlohmann-json
  // handler. The lambdas hold references to this function's locals, so they must not outlive it.
  const std::vector<std::function<bool()>> sides{
      [&] {
        auto outcome = (*started)->call("calculate_cart", args, &app);
        benchmark::DoNotOptimize(outcome);
        // A failed call is reported as false, and an empty result from in_turns is then taken as
        // the failure.
        return outcome.has_value();
      },
      [&] {
        auto out = nlohmann_handler(args);
        benchmark::DoNotOptimize(out.data());
        return true;
      }};
  // 40 rounds with blocks of 250 calls a side; the figures outlive the benchmark in g_in_turns for
  // main() to read.
  for (auto _ : state) g_in_turns = pelvaro::benchmarks::in_turns(40, 250, sides);
  (*started)->shutdown();
  if (g_in_turns.empty()) state.SkipWithError("calculate_cart failed");
}

// Wall-clock time is used since the default, the main thread's CPU time, would miss work done on
// other threads.
BENCHMARK(BM_CalculateCartThroughDispatcher)->UseRealTime();
// One iteration, because the body already repeats the calls itself; more would run the whole set
// of turns again.
BENCHMARK(BM_CalculateCartInTurns)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculateCartNlohmannHandler)->UseRealTime();
BENCHMARK(BM_CalculateCartBare)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  pelvaro::benchmarks::Report report;
  // Must come before the ratios: it fills both the report and g_in_turns.
  benchmark::RunSpecifiedBenchmarks(&report);
  const double dispatched = report.seconds("BM_CalculateCartThroughDispatcher");
  // The goal of 1.5 applies to this ratio only. If the benchmark in turns failed or was filtered
  // out, zeros are passed instead of indexing an empty vector.
  report.ratio("calculate_cart through the dispatcher / nlohmann-json handler (50 lines, in turns)",
               g_in_turns.empty() ? 0 : g_in_turns[0], g_in_turns.empty() ? 0 : g_in_turns[1], 1.5);
  report.ratio("calculate_cart through the dispatcher / bare calculation (50 lines)", dispatched,
               report.seconds("BM_CalculateCartBare"));
  return report.finish();
}
