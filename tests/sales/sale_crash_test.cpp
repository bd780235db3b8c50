// Durability of the sale: a child process records sales through the real
// writer and is killed with SIGKILL at random moments. After every kill the
// file must be sound, every sale the child saw acknowledged must be there in
// full, and no sale may exist without its outbox event.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/core.hpp"
#include "core/headless_app.hpp"
#include "db/database.hpp"
#include "db/pragmas.hpp"
#include "json/json.hpp"
#include "json/types/sale_types.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace pelvaro {
namespace {

constexpr const char* kChildDb = "PELVARO_SALE_CRASH_DB";
constexpr const char* kChildRound = "PELVARO_SALE_CRASH_ROUND";
constexpr int kRounds = 12;
constexpr int kLinesPerSale = 3;

// Even sales are paid in cash, odd ones go on the "acc-open" current account.
SaleRecord crash_sale(int round, int i) {
  SaleRecord s;
  s.receipt_no = "C" + std::to_string(round) + "-" + std::to_string(i);
  s.id = "S-" + s.receipt_no;
  s.total_gross = 600;
  s.total_vat = 55;
  s.payment_method = i % 2 == 0 ? "CASH" : "VERESIYE";
  if (i % 2 == 1) s.account_id = "acc-open";
  const char* variants[kLinesPerSale] = {"v1", "v2", "sp1"};
  // 100, 200 and 300 at 10 %: the cart's VAT of each line.
  constexpr std::int64_t kLineVat[kLinesPerSale] = {9, 18, 28};
  for (int k = 0; k < kLinesPerSale; ++k) {
    s.items.push_back(SaleItemRecord{s.receipt_no + "-" + std::to_string(k), variants[k], std::string("869") + variants[k],
                                     "Kalem", k + 1, 100, 1000, kLineVat[k], 100 * (k + 1)});
  }
  s.created_at = 1700000000 + i;
  return s;
}

void say(const std::string& line) {
  std::string text = line + "\n";
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(STDOUT_FILENO, p, left);
    if (n <= 0) _exit(4);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Child mode: when the test binary runs with the child's variables set, this
// environment records sales until the parent kills the process; it never
// returns to the tests. "ACK <receipt>" is written only after record_sale
// answered, i.e. after the commit.
class CrashChild : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* path = std::getenv(kChildDb);
    const char* round_text = std::getenv(kChildRound);
    if (!path || !round_text) return;
    const int round = std::atoi(round_text);
    core::StartOptions options;
    options.db_path = path;
    options.background_services = false;
    auto core = core::Core::start(options);
    if (!core) {
      say("ERR " + core.error().display());
      _exit(3);
    }
    core::HeadlessApp app;
    say("READY");
    for (int i = 0;; ++i) {
      const SaleRecord sale = crash_sale(round, i);
      auto answer = (*core)->call("record_sale", R"({"sale":)" + json::to_json(sale) + "}", &app);
      if (!answer) {
        say("ERR " + answer.error());
        _exit(3);
      }
      say("ACK " + sale.receipt_no);
    }
  }
};
[[maybe_unused]] const auto* const kChildEnvironment = ::testing::AddGlobalTestEnvironment(new CrashChild);

struct Child {
  pid_t pid = -1;
  int out = -1;
};

Child spawn_child(const std::string& db_path, int round) {
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  // Any one test: the environment takes over before it runs.
  std::vector<std::string> args = {exe, "--gtest_filter=SaleCrashChild.IsOffInNormalRuns"};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string(kChildDb) + "=" + db_path);
  env.push_back(std::string(kChildRound) + "=" + std::to_string(round));
  env.push_back("PELVARO_LOG=off");
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  Child child;
  int rc = posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return {};
  }
  child.out = fds[0];
  return child;
}

// Reads what the child wrote until `until` passes, the pipe closes, or (when
// asked) the child reported ready.
void read_output(int fd, std::string& out, std::chrono::steady_clock::time_point until, bool stop_at_ready) {
  char buf[4096];
  while (true) {
    if (stop_at_ready && out.find("READY\n") != std::string::npos) return;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0) return;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) return;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

// The acknowledged receipts, and any error the child reported.
std::vector<std::string> acknowledged(const std::string& out, std::string& error) {
  std::vector<std::string> receipts;
  std::size_t pos = 0;
  while (pos < out.size()) {
    std::size_t end = out.find('\n', pos);
    if (end == std::string::npos) break;  // a line cut by the kill was never acknowledged
    std::string line = out.substr(pos, end - pos);
    if (line.rfind("ACK ", 0) == 0) receipts.push_back(line.substr(4));
    if (line.rfind("ERR ", 0) == 0) error = line;
    pos = end + 1;
  }
  return receipts;
}

class SaleCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("crash.db");
    auto opened = db::open_database(path_);
    ASSERT_TRUE(opened) << opened.error().display();
    opened->close();
    db::Connection c = open();
    // Stock starts at 0 so that every variant's stock plus its sold
    // quantity must come back to 0.
    ASSERT_TRUE(c.exec(R"sql(
      INSERT INTO product_templates (id, model_code, name, base_price, tax_rate, attributes, created_at)
        VALUES ('t1', 'M1', 'Gömlek', 100, 1000, '[]', 0);
      INSERT INTO products (id, product_type, code, name, unit_id, created_at) VALUES
        ('t1', 'VARIANT', 'M1', 'Gömlek', 'unit-adet', 0), ('sp1', 'SIMPLE', 'SP1', 'Çorap', 'unit-adet', 0);
      INSERT INTO product_variants (id, template_id, sku, attribute_values, created_at) VALUES
        ('v1', 't1', 'M1-S', '{}', 0), ('v2', 't1', 'M1-M', '{}', 0);
      INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) VALUES
        ('ws1', 'wh-01', 't1', 'v1', 0, 0), ('ws2', 'wh-01', 't1', 'v2', 0, 0);
      INSERT INTO accounts (id, account_type, code, name, created_at) VALUES ('acc-open', 'CUSTOMER', 'C1', 'Açık Cari', 0);
    )sql"));
  }

  db::Connection open() const {
    auto conn = db::Connection::open(path_);
    EXPECT_TRUE(conn) << conn.error().display();
    EXPECT_TRUE(db::apply_connection_pragmas(*conn));
    return std::move(*conn);
  }

  static std::string text(db::Connection& c, const std::string& sql) {
    auto st = c.prepare(sql);
    EXPECT_TRUE(st) << sql << ": " << st.error().display();
    if (!st) return {};
    auto row = st->step();
    EXPECT_TRUE(row && *row) << sql;
    return row && *row ? st->get_text(0) : std::string();
  }

  // Everything that must hold after a kill, with the receipts acknowledged so far.
  void check_file(const std::vector<std::string>& acked, const std::string& when) {
    db::Connection c = open();
    EXPECT_EQ(text(c, "PRAGMA integrity_check"), "ok") << when;
    EXPECT_EQ(text(c, "SELECT count(*) FROM pragma_foreign_key_check"), "0") << when;
    ASSERT_TRUE(c.exec("CREATE TEMP TABLE acked (receipt TEXT PRIMARY KEY)")) << when;
    for (const auto& r : acked) {
      auto st = c.prepare("INSERT INTO acked (receipt) VALUES (?1)");
      ASSERT_TRUE(st && st->bind_all(r) && st->run()) << when;
    }
    // Every acknowledged sale is there with its lines, movements, money
    // posting, outbox event and documents.
    EXPECT_EQ(text(c, R"sql(
      SELECT count(*) FROM acked a WHERE NOT (
        (SELECT count(*) FROM sales s WHERE s.receipt_no = a.receipt) = 1
        AND (SELECT count(*) FROM sale_items i WHERE i.sale_id = 'S-' || a.receipt) = 3
        AND (SELECT count(*) FROM stock_movements m WHERE m.reference_id = a.receipt) = 3
        AND (SELECT count(*) FROM cash_bank_transactions t WHERE t.reference_id = a.receipt)
          + (SELECT count(*) FROM account_transactions t WHERE t.reference_id = a.receipt) = 1
        AND (SELECT count(*) FROM outbox_events o WHERE o.idempotency_key = 'SALE:' || a.receipt) = 1
        AND (SELECT count(*) FROM journal_entries j WHERE j.id = 'jrn-S-' || a.receipt) = 1)
    )sql"),
              "0")
        << when;
    // Every stored sale, acknowledged or not, is whole: never half a sale,
    // never a sale without its event, never an event without its sale.
    EXPECT_EQ(text(c, R"sql(
      SELECT count(*) FROM sales s WHERE NOT (
        (SELECT count(*) FROM sale_items i WHERE i.sale_id = s.id) = 3
        AND (SELECT count(*) FROM stock_movements m WHERE m.reference_id = s.receipt_no) = 3
        AND (SELECT count(*) FROM outbox_events o WHERE o.idempotency_key = 'SALE:' || s.receipt_no) = 1
        AND (SELECT count(*) FROM invoices v WHERE v.id = 'INV-' || s.id) = 1)
    )sql"),
              "0")
        << when;
    EXPECT_EQ(text(c, "SELECT count(*) FROM outbox_events o WHERE NOT EXISTS "
                      "(SELECT 1 FROM sales s WHERE s.id = o.aggregate_id)"),
              "0")
        << when;
    // Money and stock were neither lost nor doubled.
    EXPECT_EQ(text(c, "SELECT ((SELECT balance FROM cash_bank_accounts WHERE id = 'cb-01') - 600 * "
                      "(SELECT count(*) FROM sales WHERE payment_method = 'CASH')) || ',' || "
                      "((SELECT current_balance FROM accounts WHERE id = 'acc-open') - 600 * "
                      "(SELECT count(*) FROM sales WHERE payment_method = 'VERESIYE')) || ',' || "
                      "(SELECT count(*) FROM product_variants v WHERE v.stock_quantity + "
                      "(SELECT coalesce(sum(quantity), 0) FROM sale_items i WHERE i.variant_id = v.id) <> 0) || ',' || "
                      "(SELECT count(*) FROM warehouse_stocks w WHERE w.quantity + (SELECT coalesce(sum(quantity), 0) "
                      "FROM sale_items i WHERE i.variant_id = coalesce(w.variant_id, w.product_id)) <> 0)"),
              "0,0,0,0")
        << when;
  }

  test::TempDir dir_;
  std::string path_;
};

TEST(SaleCrashChild, IsOffInNormalRuns) { EXPECT_EQ(std::getenv(kChildDb), nullptr); }

TEST_F(SaleCrashTest, KilledWriterLosesNoAcknowledgedSale) {
  std::random_device device;
  const unsigned seed = device();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::vector<std::string> acked;
  std::set<std::string> seen;
  // On a busy machine a round may end before many sales are written: more
  // rounds are run until enough of them were acknowledged to check.
  for (int round = 0; round < kRounds || (acked.size() < 10u && round < 3 * kRounds); ++round) {
    Child child = spawn_child(path_, round);
    ASSERT_GT(child.pid, 0);
    std::string out;
    const auto start = std::chrono::steady_clock::now();
    // Most kills land while sales are being written; every fourth one during
    // start-up, while the file is being opened and checked.
    if (round % 4 != 3) read_output(child.out, out, start + std::chrono::seconds(20), true);
    const int delay_ms = round % 4 == 3 ? static_cast<int>(random() % 40) : static_cast<int>(random() % 300);
    read_output(child.out, out, std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms), false);
    kill(child.pid, SIGKILL);
    read_output(child.out, out, std::chrono::steady_clock::now() + std::chrono::seconds(20), false);
    close(child.out);
    int status = 0;
    waitpid(child.pid, &status, 0);
    const std::string when = "round " + std::to_string(round) + " after " + std::to_string(delay_ms) + " ms";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << when << ": the child ended by itself:\n" << out;
    std::string error;
    for (auto& r : acknowledged(out, error)) {
      EXPECT_TRUE(seen.insert(r).second) << r;
      acked.push_back(r);
    }
    EXPECT_EQ(error, "") << when;
    check_file(acked, when);
    if (HasFatalFailure()) return;
  }
  // The rounds must have recorded something for the checks to mean anything.
  EXPECT_GE(acked.size(), 10u);
}

}  // namespace
}  // namespace pelvaro
