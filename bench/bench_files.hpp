#pragma once
// The large files of the benchmarks: migrated, filled once in the temporary
// folder ($TMPDIR/pelvaro-bench) and reused by later runs as long as they
// still hold what they were filled with.
#include <fmt/format.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "db/database.hpp"
#include "db/pragmas.hpp"

namespace pelvaro::benchmarks {

// The file `name`, migrated and opened as the program opens it; when
// `count_sql` does not answer `rows`, `clear_sql` empties it and `fill`
// (a DbResult<void>(db::Connection&)) fills it again. Empty on failure,
// with the reason on stderr.
template <class Fill>
std::string reusable_file(const std::string& name, std::string_view count_sql, std::int64_t rows,
                          std::string_view clear_sql, Fill&& fill) {
  auto dir = std::filesystem::temp_directory_path() / "pelvaro-bench";
  std::filesystem::create_directories(dir);
  auto path = (dir / name).string();
  auto failed = [&](const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), why.c_str());
    return std::string();
  };
  {
    auto opened = db::open_database(path);
    if (!opened) return failed(opened.error().display());
    opened->close();
  }
  auto conn = db::Connection::open(path);
  if (!conn) return failed(conn.error().display());
  if (auto r = db::apply_connection_pragmas(*conn, db::Durability::Normal); !r) return failed(r.error().display());
  std::int64_t found = -1;
  {
    auto count = conn->prepare(count_sql);
    if (!count || !count->step().value_or(false)) return failed("the count failed");
    found = count->get_int64(0);
  }
  if (found != rows) {
    std::fprintf(stderr, "building %s\n", path.c_str());
    auto filled = conn->exec(clear_sql);
    if (filled) filled = fill(*conn);
    if (filled) filled = conn->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    if (!filled) return failed(filled.error().display());
  }
  return path;
}

// Waits until what the set-up wrote (and what earlier benchmarks left) is on
// the disk: otherwise the system writes it back while the timed part runs,
// and its writer threads take processors from the threads being measured.
inline void flush_written_files() { ::sync(); }

}  // namespace pelvaro::benchmarks
