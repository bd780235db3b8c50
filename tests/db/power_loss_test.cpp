// Power loss: one long-lived host (the test CLI's call stream, one core that
// stays open as the desktop program's does) records sales, a credit sale, an
// invoice and a Z report with a recorder preloaded (power_loss_recorder.c)
// that logs every write, sync, truncation and removal of the database and its
// -wal and -shm files. A record counts as acknowledged when its answer has
// come back, while the process and its connections are still open: nothing
// but the commit's own sync can have made it durable.
// The replayer then builds the files a power cut could leave after each
// logged step: unsynced writes dropped, kept, cut after some of them, or the
// last one torn at a 512-byte sector; a removal counts once any later sync
// made the file system commit it. Every state must pass the integrity check,
// hold every record acknowledged before the cut whole, and hold no record in
// part. The -shm file is left out: the first connection after a restart
// rebuilds it from the -wal.
//
// The same run with the writer's syncs skipped, and with the writer lowered
// to synchronous NORMAL (switches of the test CLI), must lose acknowledged
// records: the proof that the states are strict enough.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "support/catalog_seed.hpp"
#include "support/child_process.hpp"
#include "support/inspect_db.hpp"
#include "support/power_cut.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro::db {
namespace {

namespace fs = std::filesystem;
using test::apply_op;
using test::append_ack;
using test::Bytes;
using test::Files;
using test::IoKind;
using test::LoggedOp;
using test::torn;
using test::kAck;
using test::kDb;
using test::kSync;
using test::kTruncate;
using test::kUnlink;
using test::kWal;
using test::kWrite;

// Bounds the run: at most this many cut points are replayed (evenly spread).
constexpr std::size_t kMaxCutPoints = 250;

// One record the run makes and how to tell it whole or absent.
struct Record {
  std::string command;
  std::string args;
  std::string check;   // SQL answering one text
  std::string whole;   // the text when the record is all there
  std::string absent;  // the text when none of it is
};

std::string sale_args(const std::string& n, const std::string& method, const std::string& account) {
  return R"({"sale":{"id":"S-)" + n + R"(","receipt_no":"R-)" + n +
         R"(","total_gross":472,"total_vat":79,"total_discount":0,"payment_method":")" + method +
         R"(","account_id":)" + account + R"(,"items":[)" + R"({"id":"L-)" + n +
         R"(-1","variant_id":"x-1","barcode":"b-1","item_name":"Atkı","quantity":1,"unit_price":354,"vat_rate":2000,)"
         R"("vat_amount":59,"line_total":354},{"id":"L-)" +
         n +
         R"(-2","variant_id":"x-2","barcode":"b-2","item_name":"Bere","quantity":1,"unit_price":118,"vat_rate":2000,)"
         R"("vat_amount":20,"line_total":118}],"created_at":1700000000}})";
}

std::string sale_check(const std::string& n) {
  const std::string id = "'S-" + n + "'";
  return "SELECT (SELECT count(*) FROM sales WHERE id = " + id + ") || (SELECT count(*) FROM sale_items WHERE sale_id = " +
         id + ") || (SELECT count(*) FROM outbox_events WHERE aggregate_id = " + id +
         ") || (SELECT count(*) FROM invoices WHERE id = 'INV-' || " + id +
         ") || (SELECT count(*) FROM stock_movements WHERE reference_id = 'R-" + n + "')";
}

std::vector<Record> records() {
  std::vector<Record> r;
  for (const char* n : {"1", "2", "3"}) {
    r.push_back({"record_sale", sale_args(n, "CASH", "null"), sale_check(n), "12112", "00000"});
  }
  r.push_back({"record_sale", sale_args("c", "VERESIYE", R"("acc-1")"),
               sale_check("c") + " || (SELECT count(*) FROM account_transactions WHERE reference_id = 'R-c')", "121121",
               "000000"});
  r.push_back({"erp_save_invoice",
               R"({"payload":{"invoice_type":"SALE","invoice_no":"F-1","account_id":"acc-1","warehouse_id":"wh-01",)"
               R"("issue_date":1735732800,"due_date":null,"notes":null,"items":[{"product_id":"p1","variant_id":null,)"
               R"("quantity":2,"unit_price":1000,"discount_rate":0,"tax_rate":1800,"title_snapshot":null,)"
               R"("code_snapshot":null,"barcode_snapshot":null}]}})",
               "SELECT (SELECT count(*) FROM invoices WHERE invoice_no = 'F-1') || (SELECT count(*) FROM invoice_items "
               "WHERE invoice_id IN (SELECT id FROM invoices WHERE invoice_no = 'F-1'))",
               "11", "00"});
  r.push_back({"record_sale", sale_args("4", "CARD", "null"), sale_check("4"), "12112", "00000"});
  r.push_back({"close_fiscal_day", "{}",
               "SELECT (SELECT count(*) FROM z_reports) || ':' || (SELECT count(*) FROM sales WHERE z_report_id IS NULL "
               "AND (SELECT count(*) FROM z_reports) > 0)",
               "1:0", "0:0"});
  return r;
}

struct Outcome {
  std::size_t states = 0;
  std::size_t lost = 0;     // acknowledged records not whole
  std::size_t partial = 0;  // records neither whole nor absent
  std::size_t broken = 0;   // states failing the integrity check or not opening
  std::string first_fault;
  std::size_t ops = 0;
};

class PowerLossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = fs::absolute(dir_.file("shop.db")).string();
    ASSERT_EQ(test::run_test_cli(db_, {"migrate"}).exit_code, 0);
    test::inspect_exec(db_, test::product_sql({.id = "p1", .code = "KOD-1", .name = "Gömlek"}) +
                                "INSERT INTO accounts (id, account_type, code, name, credit_limit, current_balance, "
                                "is_active, created_at) VALUES ('acc-1', 'CUSTOMER', 'C1', 'Ayşe', 0, 0, 1, 0);");
    ASSERT_FALSE(fs::exists(db_ + "-wal"));
    base_ = test::read_file_bytes(db_);
  }

  // Runs every record through one call-stream host with the recorder,
  // `sync_switch` (a test CLI switch) set when given; answers the log.
  std::string record_run(const std::string& sync_switch, const std::string& name) {
    const std::string db = fs::absolute(dir_.file(name + ".db")).string();
    fs::copy_file(db_, db);
    const std::string log = dir_.file(name + ".log");
    auto env = test::current_environment();
    env["LD_PRELOAD"] = PELVARO_IO_RECORDER;
    env["PELVARO_IOLOG"] = log;
    env["PELVARO_IOLOG_DB"] = db;
    env["ASAN_OPTIONS"] = "verify_asan_link_order=0:detect_leaks=0";
    if (!sync_switch.empty()) env[sync_switch] = "1";
    int calls[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, calls), 0);
    {
      test::ChildProcess host({PELVARO_CLI_TEST_PATH, "--db", db, "call-stream"}, env, dir_.path().string(), name,
                              calls[1]);
      ::close(calls[1]);
      const auto recs = records();
      for (std::size_t i = 0; i < recs.size(); ++i) {
        const std::string answer = call_host(calls[0], recs[i].command + " " + recs[i].args);
        EXPECT_EQ(answer.rfind("ok ", 0), 0u) << recs[i].command << ": " << answer << host.err();
        if (answer.rfind("ok ", 0) == 0) append_ack(log, static_cast<std::int64_t>(i));
      }
      ::close(calls[0]);  // the host ends when its calls do
      EXPECT_EQ(host.wait_for_exit(std::chrono::seconds(120)).value_or(-1), 0) << host.err();
    }
    for (const auto& r : records()) EXPECT_EQ(test::inspect_text(db, r.check), r.whole) << r.check;
    return log;
  }

  // One call to the host: the request line out, its answer line back ("ok
  // …" or "err …"; "(no answer)" when the host closed first).
  static std::string call_host(int fd, const std::string& request) {
    const std::string line = request + "\n";
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "(no answer)";
    std::string answer;
    char c = 0;
    while (::read(fd, &c, 1) == 1) {
      if (c == '\n') return answer;
      answer += c;
    }
    return "(no answer) " + answer;
  }

  void check_state(const Files& f, std::size_t acked, Outcome& out, const std::string& what) {
    ++out.states;
    const fs::path d = dir_.path() / "state";
    fs::remove_all(d);
    fs::create_directory(d);
    const std::string db = (d / "shop.db").string();
    test::write_files(f, db);
    auto fault = [&](std::size_t& counter, const std::string& text) {
      ++counter;
      if (out.first_fault.empty()) out.first_fault = what + ": " + text;
    };
    auto conn = Connection::open(db);
    if (!conn) return fault(out.broken, conn.error().display());
    auto one = [&](const std::string& sql) -> std::optional<std::string> {
      auto st = conn->prepare(sql);
      if (!st) return std::nullopt;
      auto row = st->step();
      if (!row || !*row) return std::nullopt;
      return st->get_text(0);
    };
    if (auto ok = one("PRAGMA integrity_check"); !ok || *ok != "ok") {
      return fault(out.broken, "integrity " + ok.value_or("(sonuç yok)"));
    }
    const auto recs = records();
    for (std::size_t i = 0; i < recs.size(); ++i) {
      const auto got = one(recs[i].check).value_or("?");
      if (i < acked && got != recs[i].whole) fault(out.lost, recs[i].command + " #" + std::to_string(i) + " " + got);
      if (got != recs[i].whole && got != recs[i].absent) fault(out.partial, recs[i].command + " " + got);
    }
  }

  // until_lost: stops at the first state that lost an acknowledged record.
  Outcome replay(const std::string& log, bool until_lost = false) {
    const std::vector<LoggedOp> ops = test::read_io_log(log);
    Outcome out;
    Files cur;
    cur.db = base_;
    Files dur = cur;
    std::map<IoKind, std::vector<LoggedOp>> pending;
    std::vector<IoKind> unlinked;  // removals no sync has committed yet
    std::size_t acked = 0;
    const std::size_t step = ops.size() / kMaxCutPoints + 1;

    for (std::size_t i = 0; i < ops.size(); ++i) {
      const LoggedOp& op = ops[i];
      switch (op.op) {
        case kAck: acked = static_cast<std::size_t>(op.offset) + 1; break;
        case kWrite:
        case kTruncate:
          apply_op(cur.of(op.kind), op);
          pending[op.kind].push_back(op);
          break;
        case kSync:
          for (IoKind k : unlinked) dur.of(k).reset();
          unlinked.clear();
          dur.of(op.kind) = cur.of(op.kind);
          pending[op.kind].clear();
          break;
        case kUnlink:
          cur.of(op.kind).reset();
          pending[op.kind].clear();
          unlinked.push_back(op.kind);
          break;
      }
      if (until_lost && out.lost > 0) break;
      if (op.op == kAck || (i % step != 0 && i + 1 != ops.size())) continue;
      const std::string at = "cut after step " + std::to_string(i) + "/" + std::to_string(ops.size());
      check_state(cur, acked, out, at + ", all kept");
      check_state(dur, acked, out, at + ", unsynced dropped");
      for (IoKind k : {kDb, kWal}) {
        const auto& p = pending[k];
        if (p.empty()) continue;
        for (std::size_t j : {std::size_t{1}, p.size() / 2, p.size() - 1}) {
          if (j == 0 || j >= p.size()) continue;
          Files cut = cur;
          cut.of(k) = dur.of(k);
          for (std::size_t n = 0; n < j; ++n) apply_op(cut.of(k), p[n]);
          check_state(cut, acked, out, at + ", " + std::to_string(j) + " of " + std::to_string(p.size()) + " kept");
        }
        if (p.back().op == kWrite && p.back().data.size() > 1) {
          Files t = cur;
          t.of(k) = dur.of(k);
          for (std::size_t n = 0; n + 1 < p.size(); ++n) apply_op(t.of(k), p[n]);
          apply_op(t.of(k), torn(p.back()));
          check_state(t, acked, out, at + ", last write torn");
        }
      }
    }
    out.ops = ops.size();
    return out;
  }

  test::TempDir dir_;
  std::string db_;
  Bytes base_;
};

TEST_F(PowerLossTest, EveryAcknowledgedRecordSurvivesEveryPowerCut) {
  const Outcome synced = replay(record_run("", "synced"));
  std::printf("%zu logged steps, %zu power-cut states\n", synced.ops, synced.states);
  EXPECT_GT(synced.states, 100u);
  EXPECT_EQ(synced.broken, 0u) << synced.first_fault;
  EXPECT_EQ(synced.lost, 0u) << synced.first_fault;
  EXPECT_EQ(synced.partial, 0u) << synced.first_fault;

  // Without its syncs, or syncing NORMAL (the WAL not at each commit), the
  // writer loses acknowledged records in these states.
  for (const char* lowered : {"PELVARO_TEST_SKIP_SYNC", "PELVARO_TEST_NORMAL_SYNC"}) {
    const Outcome unsynced = replay(record_run(lowered, lowered), true);
    EXPECT_GT(unsynced.lost, 0u) << lowered << ": " << unsynced.states << " states";
  }
}

}  // namespace
}  // namespace pelvaro::db
