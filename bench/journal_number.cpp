// The number of the next journal entry, read on every sale and invoice, at
// 1 000 and at 1 000 000 entries: it must not grow with the journal. The
// files are built once in the temporary folder and reused by later runs.
// COUNT(*) over the same tables is shown beside it.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "bench_files.hpp"
#include "bench_report.hpp"
#include "db/database.hpp"
#include "db/pragmas.hpp"
#include "db/transaction.hpp"
#include "ledger/internal/journal_writer.hpp"

namespace {
using namespace pelvaro;

constexpr int kSmall = 1'000;
constexpr int kLarge = 1'000'000;

db::DbResult<void> fill(db::Connection& c, int entries) {
  auto tx = db::Transaction::begin(c);
  if (!tx) return std::unexpected(tx.error());
  auto st = c.prepare(
      "INSERT INTO journal_entries (id, entry_no, date, doc_type, reference_id, description, total_debit, "
      "total_credit, is_balanced, created_at) VALUES (?1, ?2, ?3, 'SATIS', ?1, 'Perakende Satış', 1000, 1000, 1, ?3)");
  if (!st) return std::unexpected(st.error());
  for (int i = 0; i < entries; ++i) {
    if (auto b = st->bind_all(fmt::format("jrn-{:07}", i), fmt::format("YEV-2026-{:07}", i + 1),
                              std::int64_t{1'700'000'000} + i);
        !b)
      return b;
    if (auto r = st->run(); !r) return r;
    st->reset();
  }
  return tx->commit();
}

// A migrated file holding exactly `entries` journal entries.
std::string journal_file(int entries) {
  return benchmarks::reusable_file(fmt::format("journal-{}.db", entries), "SELECT COUNT(*) FROM journal_entries",
                                   entries, "DELETE FROM journal_entry_lines; DELETE FROM journal_entries;",
                                   [entries](db::Connection& c) { return fill(c, entries); });
}

std::map<int, db::Connection> g_files;

// The next number of the file's year, drawn and given back: the year's
// counter stays where the file left it.
db::DbResult<std::string> next_number(db::Connection& c) {
  if (auto sp = c.exec("SAVEPOINT draw"); !sp) return std::unexpected(sp.error());
  auto n = ledger::draw_journal_number(c, 1'780'000'000);
  (void)c.exec("ROLLBACK TO draw");
  (void)c.exec("RELEASE draw");
  return n;
}

db::Connection* file(int entries) {
  if (!g_files.contains(entries)) {
    const std::string path = journal_file(entries);
    if (path.empty()) return nullptr;
    auto conn = db::Connection::open(path);
    if (!conn || !db::apply_connection_pragmas(*conn)) return nullptr;
    // The year's counter, as the writer keeps it once the year has entries.
    if (!conn->exec(fmt::format("INSERT OR REPLACE INTO _system_meta (key, value, updated_at) "
                                "VALUES ('journal_seq_2026', '{}', 0)",
                                entries)))
      return nullptr;
    g_files.emplace(entries, std::move(*conn));
  }
  return &g_files.at(entries);
}
db::Connection* file(benchmark::State& state) { return file(static_cast<int>(state.range(0))); }

void BM_NextJournalNumber(benchmark::State& state) {
  db::Connection* c = file(state);
  if (!c) return state.SkipWithError("set-up failed");
  const std::string expected = ledger::format_journal_number("2026", state.range(0) + 1);
  for (auto _ : state) {
    auto n = next_number(*c);
    if (!n || *n != expected) return state.SkipWithError(n ? n->c_str() : n.error().display().c_str());
    benchmark::DoNotOptimize(n);
  }
}

void BM_CountStar(benchmark::State& state) {
  db::Connection* c = file(state);
  if (!c) return state.SkipWithError("set-up failed");
  for (auto _ : state) {
    auto st = c->prepare_cached("SELECT COUNT(*) FROM journal_entries");
    if (!st || !st->step().value_or(false) || st->get_int64(0) != state.range(0)) {
      return state.SkipWithError("count failed");
    }
  }
}

// The two files take turns in blocks of calls.
std::vector<double> g_in_turns;
void BM_NextJournalNumberInTurns(benchmark::State& state) {
  std::vector<std::function<bool()>> sides;
  for (int entries : {kSmall, kLarge}) {
    db::Connection* c = file(entries);
    if (!c) return state.SkipWithError("set-up failed");
    const std::string expected = ledger::format_journal_number("2026", entries + 1);
    sides.push_back([c, expected] {
      auto n = next_number(*c);
      return n && *n == expected;
    });
  }
  for (auto _ : state) g_in_turns = benchmarks::in_turns(30, 1000, sides);
  if (g_in_turns.empty()) state.SkipWithError("a journal number was wrong");
}

BENCHMARK(BM_NextJournalNumber)->Arg(kSmall)->Arg(kLarge)->UseRealTime();
BENCHMARK(BM_NextJournalNumberInTurns)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountStar)->Arg(kSmall)->Arg(kLarge)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmarks::Report report;
  benchmark::RunSpecifiedBenchmarks(&report);
  const double small = g_in_turns.empty() ? 0 : g_in_turns[0], large = g_in_turns.empty() ? 0 : g_in_turns[1];
  std::printf("next journal number in turns: %.2f µs at %d entries, %.2f µs at %d\n", small * 1e6, kSmall,
              large * 1e6, kLarge);
  report.ratio("next journal number at 1000000 entries / at 1000 (in turns)", large, small, 1.2);
  report.ratio("COUNT(*) at 1000000 entries / at 1000 (for comparison)", report.seconds("BM_CountStar/1000000"),
               report.seconds("BM_CountStar/1000/"));
  g_files.clear();
  return report.finish();
}
