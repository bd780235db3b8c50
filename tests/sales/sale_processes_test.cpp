#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sale_support.hpp"
#include "support/inspect_db.hpp"
#include "support/run_process.hpp"

namespace pelvaro {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLanes = 6;
constexpr int kSalesPerLane = 15;
constexpr int kSales = kLanes * kSalesPerLane;

// Several shells selling on one file while the program runs on it: every
// write transaction takes the write lock at its start and waits for the
// busy timeout, so no sale is lost to "database is locked".
class SaleProcessesTest : public test::SaleFixture {
 protected:
  void SetUp() override {
    SaleFixture::SetUp();
    exec("UPDATE product_variants SET stock_quantity = 100000");
    // The file is left to the processes below; a copy of the seeded file
    // serves the comparison.
    core_->shutdown();
    core_.reset();
    alone_ = dir_.file("alone.db");
    test::inspect_exec(path_, "VACUUM INTO '" + alone_ + "'");
  }

  std::string alone_;

  static std::string sale_args(int lane, int n) {
    return args(two_line_sale("L" + std::to_string(lane) + "-" + std::to_string(n)));
  }

  // `lanes` shells side by side, each recording `per_lane` sales one after
  // the other; answers the failures' texts and the seconds it took.
  std::pair<std::vector<std::string>, double> sell(const std::string& db, int lanes, int per_lane) {
    std::vector<std::vector<std::string>> failures(static_cast<std::size_t>(lanes));
    const auto started = Clock::now();
    std::vector<std::thread> threads;
    for (int lane = 0; lane < lanes; ++lane) {
      threads.emplace_back([&, lane] {
        for (int n = 0; n < per_lane; ++n) {
          auto r = test::run_cli(db, {"call", "record_sale", sale_args(lane, n)}, {{"PELVARO_LOG", "off"}});
          if (r.exit_code != 0) failures[static_cast<std::size_t>(lane)].push_back(r.out + r.err);
        }
      });
    }
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::vector<std::string> all;
    for (auto& f : failures) all.insert(all.end(), f.begin(), f.end());
    return {all, seconds};
  }

  void expect_every_sale_whole(const std::string& db, int sales) {
    EXPECT_EQ(test::inspect_text(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(test::inspect_int(db, "SELECT COUNT(*) FROM sales"), sales);
    // Each sale with both its lines, their movements and its outbox event.
    EXPECT_EQ(test::inspect_int(db,
                                "SELECT COUNT(*) FROM sales s WHERE "
                                "(SELECT COUNT(*) FROM sale_items i WHERE i.sale_id = s.id) = 2 AND "
                                "(SELECT COUNT(*) FROM stock_movements m WHERE m.reference_id = s.receipt_no "
                                "AND m.reason = 'SALE') = 2 AND "
                                "(SELECT COUNT(*) FROM outbox_events e WHERE e.aggregate_type = 'SALE' "
                                "AND e.aggregate_id = s.id) = 1"),
              sales);
    EXPECT_EQ(test::inspect_int(db, "SELECT stock_quantity FROM product_variants WHERE id = 'v1'"),
              100000 - sales);
    EXPECT_EQ(test::inspect_int(db, "SELECT stock_quantity FROM product_variants WHERE id = 'v2'"),
              100000 - 2 * sales);
  }
};

TEST_F(SaleProcessesTest, SixShellsSellOnOneFileWhileTheProgramServes) {
  test::BackgroundProcess serve({PELVARO_CLI_PATH, "--db", path_, "serve"},
                                {{"PELVARO_LOG", "off"}, {"PELVARO_HTTP_PORT", "0"}});
  auto [failures, seconds] = sell(path_, kLanes, kSalesPerLane);
  EXPECT_TRUE(serve.running()) << "serve ended early";
  EXPECT_EQ(serve.stop(), 0);
  EXPECT_TRUE(failures.empty()) << failures.size() << " sales failed, the first: " << failures.front();
  expect_every_sale_whole(path_, kSales);

  // The same 90 sales from one shell at a time, for comparison.
  auto [alone_failures, alone_seconds] = sell(alone_, 1, kSales);
  EXPECT_TRUE(alone_failures.empty()) << alone_failures.front();
  expect_every_sale_whole(alone_, kSales);

  std::printf("record_sale through pelvaro-cli, %d sales: %d shells at once %.1f sales/s, one at a time %.1f sales/s "
              "(ratio %.2f)\n",
              kSales, kLanes, kSales / seconds, kSales / alone_seconds, alone_seconds / seconds);
}

}  // namespace
}  // namespace pelvaro
