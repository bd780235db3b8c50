// An import of 20 000 products cut short: killed, cut by a power failure at
// any write, or stopped by a full disk. Each leaves the chunks that went in;
// the next start takes them out whole and says so, and the same list imported
// again gives exactly its 20 000 products and their stock.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "catalog/bulk_import.hpp"
#include "db/database.hpp"
#include "support/child_process.hpp"
#include "support/inspect_db.hpp"
#include "support/power_cut.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro::catalog {
namespace {

namespace fs = std::filesystem;

constexpr int kRows = 20000;
constexpr int kPieces = 5;  // each row's opening stock
// The start and the next import both tell this text, followed by the number of products taken out
// and " ürün".
constexpr std::string_view kUndone = "Yarım kalan içe aktarma geri alındı: ";

// What the file holds of the import: its products, their stock rows, their
// pieces and barcodes, and the marks of an unfinished import.
struct Held {
  std::int64_t products, stock_rows, pieces, barcodes, marks;
  friend bool operator==(const Held&, const Held&) = default;
};
// googletest finds this by argument-dependent lookup, so a failed comparison names the counts
// instead of dumping bytes.
void PrintTo(const Held& h, std::ostream* os) {
  *os << fmt::format("{{products {}, stock rows {}, pieces {}, barcodes {}, marks {}}}", h.products, h.stock_rows,
                     h.pieces, h.barcodes, h.marks);
}
constexpr Held kNone{0, 0, 0, 0, 0};
// One stock row and one barcode per product, 20000 * 5 = 100000 pieces, and no mark, since a
// finished import must not look unfinished.
constexpr Held kWhole{kRows, kRows, std::int64_t{kRows} * kPieces, kRows, 0};

// Stock rows are counted just for codes starting with IMP-, while products, pieces and barcodes
// take in their whole tables. SUM over no rows is NULL, hence the COALESCE to 0. The queries run
// one after another, so the counts fit together only while nothing writes to the file.
Held held(const std::string& db) {
  const std::string imported = "(SELECT id FROM products WHERE code LIKE 'IMP-%')";
  return {test::inspect_int(db, "SELECT COUNT(*) FROM products"),
          test::inspect_int(db, "SELECT COUNT(*) FROM warehouse_stocks WHERE product_id IN " + imported),
          test::inspect_int(db, "SELECT COALESCE(SUM(quantity), 0) FROM warehouse_stocks"),
          test::inspect_int(db, "SELECT COUNT(*) FROM barcodes"),
          test::inspect_int(db, "SELECT COUNT(*) FROM _system_meta WHERE key LIKE 'unfinished_import:%'")};
}

class ImportCrashTest : public ::testing::Test {
 protected:
  // Leaves a migrated, empty database and the list as JSON: row 7 has code IMP-00007, barcode
  // 8690000000007 and 5 pieces. The paths are absolute because they end up inside shell lines. The
  // stream closes when SetUp returns, so the list is complete before a test reads it.
  void SetUp() override {
    db_ = fs::absolute(dir_.file("shop.db")).string();
    ASSERT_EQ(test::run_cli(db_, {"migrate"}).exit_code, 0);
    ASSERT_EQ(held(db_), kNone);
    rows_ = fs::absolute(dir_.file("rows.json")).string();
    std::ofstream out(rows_);
    out << R"({"products":[)";
    for (int i = 0; i < kRows; ++i) {
      out << (i > 0 ? "," : "")
          << fmt::format(R"({{"product_type":"SIMPLE","code":"IMP-{0:05}","name":"Ürün {0}","unit_id":"unit-adet",)"
                         R"("vat_rate":1000,"purchase_price":100,"sale_price":250,"min_stock_level":0,)"
                         R"("barcodes":["869{0:010}"],"initial_stock":{1}}})",
                         i, kPieces);
    }
    out << "]}";
  }

  // The shell line that imports the list into `db`.
  std::string import_line(const std::string& db) const {
    // exec puts the program in the shell's place, so a kill hits the import itself and not a shell
    // that would leave it running. The list comes over standard input because its several
    // megabytes are too long for one argument.
    return fmt::format("exec '{}' --db '{}' call erp_bulk_create_products - < '{}'", PELVARO_CLI_PATH, db, rows_);
  }
  test::ProcessResult import_into(const std::string& db, const std::map<std::string, std::string>& env = {}) const {
    return test::run_process({"/bin/sh", "-c", import_line(db)}, env);
  }

  // The program started on `db` (one call): what it told on standard error.
  static std::string start(const std::string& db) {
    // db_status stands for any call here: what matters is that the program starts and tells what
    // it undid.
    auto r = test::run_cli(db, {"call", "db_status"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.err;
  }

  // Imported again: exactly the list, nothing doubled or suffixed.
  void imports_whole(const std::string& db) const {
    auto r = import_into(db);
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out.substr(0, 300);
    EXPECT_TRUE(r.out.starts_with(fmt::format(R"({{"success_count":{},)", kRows))) << r.out.substr(0, 200);
    EXPECT_EQ(held(db), kWhole);
    // The pattern takes exactly five digits, so a code with a suffix added to dodge a clash is not
    // counted. Together with the 20000 products of kWhole, each listed code is there once.
    EXPECT_EQ(test::inspect_int(db, "SELECT COUNT(DISTINCT code) FROM products WHERE code GLOB 'IMP-[0-9][0-9][0-9][0-9][0-9]'"),
              kRows);
  }

  test::TempDir dir_;
  std::string db_;
  std::string rows_;
};

// The kill point is random, and the trace prints the seed so that a failing run can be repeated.
// The rounds share one file: each starts from what the undoing before it left.
TEST_F(ImportCrashTest, AKilledImportIsTakenOutWholeAtTheNextStart) {
  std::random_device seed;
  const unsigned s = seed();
  std::mt19937 rng(s);
  SCOPED_TRACE(fmt::format("seed {}", s));
  for (int round = 0; round < 3; ++round) {
    // Kills between 600 and 17000 rows: late enough that something has gone in, early enough that
    // 3000 rows are still to come when the count is seen.
    const std::int64_t at = std::uniform_int_distribution<std::int64_t>(600, kRows - 3000)(rng);
    std::int64_t seen = 0;
    {
      test::ChildProcess import({"/bin/sh", "-c", import_line(db_)}, test::current_environment(), dir_.path().string(),
                                "import");
      while (import.running() && seen < at) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        seen = test::inspect_int(db_, "SELECT COUNT(*) FROM products");
      }
      // Had the import ended by itself, there would be nothing unfinished to take out and the
      // round would prove nothing.
      ASSERT_TRUE(import.running()) << "the import ended before " << at << " rows: " << import.err();
      import.kill_now();
    }
    const std::int64_t left = test::inspect_int(db_, "SELECT COUNT(*) FROM products");
    // More rows may go in between the last look and the kill, so the count is taken again and may
    // exceed the one seen.
    ASSERT_GE(left, seen);
    ASSERT_LT(left, kRows);
    const std::string told = start(db_);
    // The number told must be the count found after the kill, not an estimate.
    EXPECT_NE(told.find(fmt::format("{}{} ürün", kUndone, left)), std::string::npos) << told;
    EXPECT_EQ(held(db_), kNone) << "round " << round << ", killed at " << left << " rows";
    EXPECT_EQ(test::inspect_text(db_, "PRAGMA integrity_check"), "ok");
  }
  // The undoing is not told again.
  EXPECT_EQ(start(db_).find(kUndone), std::string::npos);
  // What was taken out must leave no code or barcode behind that the same list would run into.
  imports_whole(db_);
}

// Killed once more, the file is opened without the program's start: the
// next import takes the unfinished one out before its first row and says so.
TEST_F(ImportCrashTest, TheNextImportTakesAnUnfinishedOneOutFirst) {
  {
    test::ChildProcess import({"/bin/sh", "-c", import_line(db_)}, test::current_environment(), dir_.path().string(),
                              "import");
    while (import.running() && test::inspect_int(db_, "SELECT COUNT(*) FROM products") < 2000) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(import.running());
    import.kill_now();
  }
  const std::int64_t left = test::inspect_int(db_, "SELECT COUNT(*) FROM products");
  // The mark outlives the kill. It is what tells these rows from products that belong in the file.
  ASSERT_GT(test::inspect_int(db_, "SELECT COUNT(*) FROM _system_meta WHERE key LIKE 'unfinished_import:%'"), 0);
  auto opened = db::open_database(db_);
  ASSERT_TRUE(opened) << opened.error().display();
  std::vector<std::string> told;
  CreateProductPayload row;
  row.product_type = "SIMPLE";
  row.code = "TEK-1";
  row.name = "Tek ürün";
  row.unit_id = "unit-adet";
  row.initial_stock = 2;
  row.barcodes = {"2000000000015"};
  // The last argument receives the messages, as there is no standard error of a started program to
  // read here.
  auto r = write_product_rows(opened->state, {row}, {}, [&](const std::string& text) { told.push_back(text); });
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(r->success_count, 1u);
  // Exactly one message, with the killed import's count; the new row is not part of it.
  EXPECT_EQ(told, (std::vector<std::string>{fmt::format("{}{} ürün", kUndone, left)}));
  opened->close();
  // One product, 2 pieces and one barcode are TEK-1's. Its stock row is not counted, as its code
  // does not start with IMP-.
  EXPECT_EQ(held(db_), (Held{1, 0, 2, 1, 0}));
}

// The import recorded write by write; every state a power cut could leave,
// at cut points across it, started: none of its rows, or (cut after its
// answer) all of them.
TEST_F(ImportCrashTest, APowerCutAnywhereLeavesTheImportWholeOrNone) {
  // Without a -wal the main file holds the whole starting state, so its bytes alone can serve as
  // the base for the replay.
  ASSERT_FALSE(fs::exists(db_ + "-wal"));
  const test::Bytes base = test::read_file_bytes(db_);
  const std::string recorded = fs::absolute(dir_.file("recorded.db")).string();
  fs::copy_file(db_, recorded);
  const std::string log = dir_.file("import.log");
  // The preloaded recorder logs the program's file operations. AddressSanitizer objects to a
  // library loaded before its own runtime, so its link order check is switched off for this run.
  auto r = import_into(recorded, {{"LD_PRELOAD", PELVARO_IO_RECORDER},
                                  {"PELVARO_IOLOG", log},
                                  {"PELVARO_IOLOG_DB", recorded},
                                  {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Added after the program has ended, so the answer is the last step of the log and the states
  // before it may still be empty.
  test::append_ack(log, 0);
  ASSERT_EQ(held(recorded), kWhole);

  const std::vector<test::LoggedOp> ops = test::read_io_log(log);
  constexpr std::size_t kCutPoints = 10;
  // With 1000 steps this is 101, and the test i % 101 == 50 below cuts at 50, 151 and so on to
  // 959: ten points, with the last step added.
  const std::size_t step = ops.size() / kCutPoints + 1;
  // cur is what the running program sees in its files, dur what has surely reached the disk. A
  // power cut may leave either, or something between them.
  test::Files cur;
  cur.db = base;
  test::Files dur = cur;
  // Writes and truncations of a file since its last sync, in order.
  std::map<test::IoKind, std::vector<test::LoggedOp>> pending;
  // Files deleted in cur whose deletion has not reached the disk yet.
  std::vector<test::IoKind> unlinked;
  bool acked = false;
  std::size_t states = 0, most_undone = 0;
  std::optional<test::Files> fullest;  // the state with the most rows to take out
  // Lays the state out as files, starts the program on them and looks at the result. The directory
  // is emptied first, so that no -wal of an earlier state joins this one.
  auto check = [&](const test::Files& f, const std::string& what) {
    ++states;
    const fs::path d = dir_.path() / "state";
    fs::remove_all(d);
    fs::create_directory(d);
    const std::string db = (d / "shop.db").string();
    test::write_files(f, db);
    // Counted before the start, which takes the rows out; the message is held against this number.
    const std::int64_t before = test::inspect_int(db, "SELECT COUNT(*) FROM products");
    const std::string told = start(db);
    const Held after = held(db);
    EXPECT_TRUE(after == kNone || after == kWhole) << what << ": " << testing::PrintToString(after);
    // Once the answer was given, losing the import is as wrong as keeping a part of it.
    if (acked) {
      EXPECT_EQ(after, kWhole) << what;
    }
    if (after == kNone && before > 0) {
      EXPECT_NE(told.find(fmt::format("{}{} ürün", kUndone, before)), std::string::npos) << what << ": " << told;
      if (static_cast<std::size_t>(before) > most_undone) {
        most_undone = static_cast<std::size_t>(before);
        fullest = f;
      }
    }
    EXPECT_EQ(test::inspect_text(db, "PRAGMA integrity_check"), "ok") << what;
  };
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const test::LoggedOp& op = ops[i];
    switch (op.op) {
      case test::kAck: acked = true; break;
      case test::kWrite:
      case test::kTruncate:
        test::apply_op(cur.of(op.kind), op);
        pending[op.kind].push_back(op);
        break;
      case test::kSync:
        // A sync of any file is taken to make earlier deletions lasting too. This comes before the
        // copy below, or a file deleted, made anew and synced would be dropped again.
        for (test::IoKind k : unlinked) dur.of(k).reset();
        unlinked.clear();
        dur.of(op.kind) = cur.of(op.kind);
        pending[op.kind].clear();
        break;
      case test::kUnlink:
        // Unsynced writes go with the file, but dur keeps its old content: until the next sync a
        // power cut can bring the file back.
        cur.of(op.kind).reset();
        pending[op.kind].clear();
        unlinked.push_back(op.kind);
        break;
    }
    if (op.op == test::kAck || (i % step != step / 2 && i + 1 != ops.size())) continue;
    const std::string at = fmt::format("cut after step {}/{}", i, ops.size());
    check(dur, at + ", unsynced dropped");
    check(cur, at + ", all kept");
    auto& wal = pending[test::kWal];
    // A state between the two extremes: the -wal as last synced plus the first half of its later
    // writes, for 7 pending the first 3. The main file keeps all of its writes.
    if (wal.size() > 2) {
      test::Files half = cur;
      half.wal = dur.wal;
      for (std::size_t n = 0; n < wal.size() / 2; ++n) test::apply_op(half.wal, wal[n]);
      check(half, at + ", half of the unsynced -wal kept");
    }
  }
  std::printf("%zu logged steps, %zu power-cut states, at most %zu products taken out\n", ops.size(), states,
              most_undone);
  // If no state held a part of the import, the undoing was never put to work and the checks above
  // mean little.
  ASSERT_TRUE(fullest) << "no state held part of the import";
  EXPECT_GT(most_undone, 1000u);
  const std::string db = fs::absolute(dir_.file("again.db")).string();
  test::write_files(*fullest, db);
  (void)start(db);
  imports_whole(db);
}

// A disk that fills mid-way: the import fails, whatever its own undoing
// could not take out is taken out at the start after space was freed, and
// the list then goes in whole.
TEST_F(ImportCrashTest, AFullDiskLeavesNothingOnceSpaceIsFreed) {
  const std::string mnt = dir_.file("full");
  const std::string saved = fs::absolute(dir_.file("saved")).string();
  fs::create_directory(mnt);
  fs::create_directory(saved);
  // The 3 MiB must stay below what the import needs, or it would succeed and the check of rc1
  // fail.
  const std::uintmax_t room = fs::file_size(db_) / 1024 + 3 * 1024;  // KiB: the file and 3 MiB
  const std::string cli = PELVARO_CLI_PATH;
  // Outputs and exit codes go to the directory outside the small disk, which has no room for them
  // once full. The remount to 256 MiB frees space, and db_status is the start that undoes. The
  // database is copied out with its -wal, if there is one, because committed rows may still be in
  // it.
  const std::string script = fmt::format(
      "mount -t tmpfs -o size={room}k tmpfs '{mnt}' || exit 77\n"
      "cp '{db}' '{mnt}/p.db'\n"
      "'{cli}' --db '{mnt}/p.db' call erp_bulk_create_products - < '{rows}' > '{saved}/out1' 2> '{saved}/err1'\n"
      "echo $? > '{saved}/rc1'\n"
      "mount -o remount,size=262144k '{mnt}'\n"
      "'{cli}' --db '{mnt}/p.db' call db_status > '{saved}/out2' 2> '{saved}/err2' || exit 3\n"
      "cp '{mnt}/p.db' '{saved}/freed.db'\n"
      "if [ -e '{mnt}/p.db-wal' ]; then cp '{mnt}/p.db-wal' '{saved}/freed.db-wal'; fi\n",
      fmt::arg("room", room), fmt::arg("mnt", mnt), fmt::arg("db", db_), fmt::arg("cli", cli),
      fmt::arg("rows", rows_), fmt::arg("saved", saved));
  // The mount lives in a namespace of its own and goes away with it, so nothing is left mounted.
  auto r = test::run_process({"/usr/bin/unshare", "-m", "/bin/sh", "-c", script});
  // 77 is the script's own code for a refused mount, 1 is what unshare gives when it cannot make
  // the namespace.
  if (r.exit_code == 77 || r.exit_code == 1) GTEST_SKIP() << "no mount namespace here: " << r.err;
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto slurp = [&](const std::string& name) { return test::read_file_bytes(saved + "/" + name); };
  EXPECT_NE(slurp("rc1"), "0\n") << slurp("out1").substr(0, 300);
  EXPECT_NE(slurp("out1").find("Disk dolu"), std::string::npos) << slurp("out1").substr(0, 300);
  const std::string freed = saved + "/freed.db";
  EXPECT_EQ(held(freed), kNone) << slurp("err2");
  imports_whole(freed);
}

}  // namespace
}  // namespace pelvaro::catalog
