// The writer's round trip (submit a small multi-statement transaction, await
// the reply) against the same statements run directly on one connection.
// Both files use WAL; the writer flushes every commit (synchronous=FULL), the
// direct path is measured once with FULL and once with NORMAL so the price of
// durability shows beside the price of the queue.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench_report.hpp"
#include "db/database.hpp"
#include "db/pragmas.hpp"
#include "db/transaction.hpp"

namespace {
using namespace pelvaro::db;

// Leftovers of an earlier run go first, the -wal and -shm companions with the main file: rows from
// the last run would make the tables differ in size, and an old WAL must not lie beside a new
// database. Removing a file that does not exist is no error.
std::string temp_db(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / "pelvaro-bench";
  std::filesystem::create_directories(dir);
  auto path = dir / name;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
  return path.string();
}

// One unit of work, shared by the queued and the direct path so that both time the same
// statements. A failing step returns its error before the commit is reached.
DbResult<void> small_transaction(Connection& c, std::int64_t i) {
  auto tx = Transaction::begin(c);
  if (!tx) return std::unexpected(tx.error());
  for (int k = 0; k < 3; ++k) {
    auto st = c.prepare_cached("INSERT INTO bench_rows (n, label) VALUES (?1, ?2)");
    if (!st) return std::unexpected(st.error());
    // Each call takes its own block of three numbers: i = 2 writes 6, 7 and 8, i = 3 goes on with
    // 9.
    if (auto r = st->bind_all(i * 3 + k, "satır"); !r) return r;
    if (auto r = st->run(); !r) return r;
  }
  return tx->commit();
}

void BM_WriterRoundTrip(benchmark::State& state) {
  auto db = open_database(temp_db("writer.db"));
  if (!db) {
    state.SkipWithError(db.error().display().c_str());
    return;
  }
  (void)db->state.write([](Connection& c) { return c.exec("CREATE TABLE IF NOT EXISTS bench_rows (n INTEGER, label TEXT)"); });
  std::int64_t i = 0;
  for (auto _ : state) {
    // The counter is copied into the job as n when the lambda is built, so the job never touches
    // the loop's variable.
    auto r = db->state.write([n = i++](Connection& c) { return small_transaction(c, n); });
    if (!r) state.SkipWithError(r.error().display().c_str());
  }
  db->close();
}

void direct(benchmark::State& state, Durability durability) {
  // Each durability gets its own file, so neither run inherits the other's rows or WAL.
  auto conn = Connection::open(temp_db(durability == Durability::Full ? "direct-full.db" : "direct-normal.db"));
  if (!conn || !apply_connection_pragmas(*conn, durability)) {
    state.SkipWithError("open failed");
    return;
  }
  (void)conn->exec("CREATE TABLE IF NOT EXISTS bench_rows (n INTEGER, label TEXT)");
  std::int64_t i = 0;
  for (auto _ : state) {
    if (auto r = small_transaction(*conn, i++); !r) state.SkipWithError(r.error().display().c_str());
  }
}

void BM_DirectFullSync(benchmark::State& state) { direct(state, Durability::Full); }
void BM_DirectNormalSync(benchmark::State& state) { direct(state, Durability::Normal); }

// Wall time is what counts here: waiting for the disk or for the writer's reply uses hardly any
// CPU time.
BENCHMARK(BM_WriterRoundTrip)->UseRealTime();
BENCHMARK(BM_DirectFullSync)->UseRealTime();
BENCHMARK(BM_DirectNormalSync)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  pelvaro::benchmarks::Report report;
  benchmark::RunSpecifiedBenchmarks(&report);
  // The figures exist only after the run has filled the report. Both sides of the first ratio use
  // FULL, which leaves the queue as the difference.
  const double writer = report.seconds("BM_WriterRoundTrip"), full = report.seconds("BM_DirectFullSync");
  report.ratio("writer/direct (same durability, FULL)", writer, full);
  report.ratio("cost of synchronous=FULL over NORMAL (direct)", full, report.seconds("BM_DirectNormalSync"));
  return report.finish();
}
