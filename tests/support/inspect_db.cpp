#include "support/inspect_db.hpp"

#include <gtest/gtest.h>

#include "db/pragmas.hpp"
#include "support/run_process.hpp"

namespace pelvaro::test {

db::Connection open_inspector(const std::string& path) {
  auto conn = db::Connection::open(path);
  EXPECT_TRUE(conn) << conn.error().display();
  (void)db::apply_connection_pragmas(*conn);
  return std::move(*conn);
}

namespace {
template <class T, class Read>
T first_value(const std::string& path, const std::string& sql, T missing, Read read) {
  auto conn = open_inspector(path);
  auto stmt = conn.prepare(sql);
  EXPECT_TRUE(stmt) << sql << ": " << stmt.error().display();
  if (!stmt) return missing;
  auto row = stmt->step();
  EXPECT_TRUE(row && *row) << sql;
  return (row && *row) ? read(*stmt) : missing;
}
}  // namespace

std::int64_t inspect_int(const std::string& path, const std::string& sql) {
  return first_value<std::int64_t>(path, sql, -1, [](db::Statement& s) { return s.get_int64(0); });
}

std::string inspect_text(const std::string& path, const std::string& sql) {
  return first_value<std::string>(path, sql, {}, [](db::Statement& s) { return s.get_text(0); });
}

void inspect_exec(const std::string& path, const std::string& sql) {
  auto conn = open_inspector(path);
  auto r = conn.exec(sql);
  ASSERT_TRUE(r) << sql << ": " << r.error().display();
}

std::string inspect_dump(const std::string& path) {
  const ProcessResult dump = run_process({"sqlite3", path, ".dump"});
  EXPECT_EQ(dump.exit_code, 0) << dump.err;
  EXPECT_FALSE(dump.out.empty());
  return dump.out;
}

}  // namespace pelvaro::test
