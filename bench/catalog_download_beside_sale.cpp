// The till while a catalog import downloads its package: a sale (record_sale,
// five lines, through the dispatcher, the disk flushed at every commit as the
// shop runs) started while trigger_catalog_bootstrap fetches a package that
// takes 10 s to arrive, against sales alone on the same file, the two sides
// taking turns in rounds. Only the merge takes the writer, so a sale during
// the download costs what a sale alone costs.
//
// The catalog hosts are played by the tests' HTTPS server on 127.0.0.1, which
// the test build's trust switch points our client at: this program links the
// core built with the test switches.
#include <fmt/format.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_files.hpp"
#include "bench_report.hpp"
#include "core/core.hpp"
#include "db/connection.hpp"
#include "db/transaction.hpp"
#include "json/json.hpp"
#include "platform/app_handle.hpp"
#include "sale_seed.hpp"
#include "support/https_server.hpp"
#include "support/temp_dir.hpp"
#include "sync/bootstrap.hpp"
#include "sync/catalog_package.hpp"

namespace {
using namespace pelvaro;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 2;
constexpr int kModels = 2'000;                          // five variants and barcodes each
constexpr auto kDownload = std::chrono::seconds(10);    // the package arrives in 100 pieces over this
constexpr auto kFirstSale = std::chrono::milliseconds(1500);  // into the download
constexpr double kBesideGoal = 1.5;

// The package: kModels models with five variants and a barcode each.
std::string catalog_package(const test::TempDir& dir) {
  const auto db_path = dir.path() / "snapshot.sqlite";
  const auto package = dir.path() / "snapshot.sqlite.zst";
  {
    auto c = db::Connection::open(db_path.string());
    if (!c) return {};
    const std::string series = fmt::format(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {}) ", kModels * 5);
    const std::string fill =
        std::string(sync::catalog_package_schema()) + series +
        "INSERT INTO product_templates SELECT printf('ct-%05d', i), printf('CM-%05d', i), printf('Katalog %d', i), "
        "NULL, NULL, 45000, 1000, '[]', 1 FROM n WHERE i <= " + std::to_string(kModels) + ";" + series +
        "INSERT INTO product_variants SELECT printf('cv-%06d', i), printf('ct-%05d', (i - 1) / 5 + 1), "
        "printf('CS-%06d', i), '{}', 20000, NULL, 0, 1 FROM n;" + series +
        "INSERT INTO barcodes SELECT printf('869%010d', i), printf('cv-%06d', i), 1 FROM n;";
    if (!c->exec(fill)) return {};
  }
  if (!sync::compress_catalog_package(db_path, package)) return {};
  std::string bytes;
  std::FILE* f = std::fopen(package.c_str(), "rb");
  if (!f) return {};
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

// Follows the import's stages.
class ImportWatch : public platform::AppHandle {
 public:
  void emit(std::string_view event, std::string payload) override {
    if (event != sync::kBootstrapProgressEvent) return;
    if (payload.find("\"Downloading\"") != std::string::npos && payload.find("\"percent\":20") != std::string::npos) {
      downloading = true;
    }
    if (payload.find("\"Decompressing\"") != std::string::npos) downloaded = true;
  }
  std::atomic<bool> downloading{false};
  std::atomic<bool> downloaded{false};
};

struct Till {
  std::string path;
  std::unique_ptr<core::Core> core;
  ImportWatch app;
  int sold = 0;

  bool open() {
    path = benchmarks::reusable_file(
        "catalog-download-till.db", "SELECT COUNT(*) FROM product_variants WHERE template_id = 't1'",
        bench::kSaleLines, "DELETE FROM sale_items; DELETE FROM sales;",
        [](db::Connection& c) -> db::DbResult<void> {
          auto tx = db::Transaction::begin(c);
          if (!tx) return std::unexpected(tx.error());
          if (auto r = c.exec(bench::sale_catalog_sql()); !r) return r;
          return tx->commit();
        });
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
    return true;
  }

  // One sale through the dispatcher; its latency in milliseconds, or a
  // negative figure on failure.
  double sale() {
    const std::string receipt = fmt::format("CD-{}-{}", ::getpid(), sold++);
    const std::string args = R"({"sale":)" + json::to_json(bench::five_line_sale(receipt)) + "}";
    const auto start = Clock::now();
    auto r = core->call("record_sale", args, &app);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!r) {
      std::fprintf(stderr, "record_sale: %s\n", r.error().c_str());
      return -1;
    }
    return ms;
  }
};

}  // namespace

int main() {
  benchmarks::Report report;
  test::TempDir dir;
  const std::string package = catalog_package(dir);
  if (package.empty()) {
    std::fprintf(stderr, "the catalog package could not be made\n");
    return 1;
  }
  test::HttpsServer hosts({"pelvaro.com"});
  hosts.on("/catalog.zst", [&](const httplib::Request&, httplib::Response& res) {
    test::BodyPlan plan;
    plan.size = package.size();
    plan.bytes = package;
    plan.piece = package.size() / 100 + 1;
    plan.pause = std::chrono::duration_cast<std::chrono::milliseconds>(kDownload) / 100;
    test::send_body(res, std::move(plan), "application/zstd");
  });
  test::TrustScope trust(hosts);
  const std::string args = R"({"downloadUrl":")" + hosts.url("pelvaro.com", "/catalog.zst") + R"("})";

  Till till;
  if (!till.open()) return 1;
  benchmarks::flush_written_files();
  std::vector<double> beside, alone;
  for (int round = 0; round < kRounds; ++round) {
    till.app.downloading = false;
    till.app.downloaded = false;
    bool imported = false;
    std::thread import([&] {
      auto r = till.core->call("trigger_catalog_bootstrap", args, &till.app);
      if (!r) std::fprintf(stderr, "trigger_catalog_bootstrap: %s\n", r.error().c_str());
      imported = r.has_value();
    });
    while (!till.app.downloading.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(kFirstSale);
    const std::size_t before = beside.size();
    while (!till.app.downloaded.load()) {
      const double ms = till.sale();
      if (ms < 0) break;
      // Only the sales that ended while the package was still arriving.
      if (!till.app.downloaded.load()) beside.push_back(ms);
    }
    import.join();
    if (!imported) return report.fail("the catalog import failed"), report.finish();
    for (std::size_t k = before; k < beside.size(); ++k) {
      const double ms = till.sale();
      if (ms < 0) return report.fail("a sale failed"), report.finish();
      alone.push_back(ms);
    }
  }
  const double b = benchmarks::median(beside), a = benchmarks::median(alone);
  std::printf("sale during a 10 s catalog download: %zu sales, p50 %.2f ms; alone %zu, p50 %.2f ms\n", beside.size(),
              b, alone.size(), a);
  if (beside.size() < 5) report.fail("fewer than 5 sales fell within the download");
  report.ratio("sale during a 10 s catalog download / alone, p50", b, a, kBesideGoal);
  return report.finish();
}
