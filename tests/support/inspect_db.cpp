/*
 * Reads and changes a database file through short-lived connections, one opened per call and
 * closed at its end. Failures are reported as gtest failures, and the reading helpers then still
 * return a fallback value so the test can go on. inspect_dump() turns schema and contents into one
 * text that two states can be compared by.
 */
#include "support/inspect_db.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "db/pragmas.hpp"

namespace pelvaro::test {

db::Connection open_inspector(const std::string& path) {
  auto conn = db::Connection::open(path);
  EXPECT_TRUE(conn) << conn.error().display();
  (void)db::apply_connection_pragmas(*conn);
  return std::move(*conn);
}

namespace {
// A statement that fails and one without rows both fail the test and give `missing`, so the -1 of
// inspect_int may also be a real value when no failure is reported.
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
  auto conn = open_inspector(path);
  std::string out;
  // A statement's rows in sorted order, each row's columns joined by "|".
  auto rows = [&conn, &out](const std::string& sql) {
    auto stmt = conn.prepare(sql);
    EXPECT_TRUE(stmt) << sql << ": " << stmt.error().display();
    if (!stmt) return;
    std::vector<std::string> lines;
    for (auto row = stmt->step(); row && *row; row = stmt->step()) {
      std::string line;
      for (int i = 0; i < stmt->column_count(); ++i) line += stmt->get_text(i) + "|";
      lines.push_back(std::move(line));
    }
    // Sorting keeps the order in which SQLite happens to return rows out of the comparison.
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) out += line + "\n";
  };
  std::vector<std::string> tables;
  {
    auto stmt = conn.prepare("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name");
    EXPECT_TRUE(stmt);
    if (!stmt) return out;
    for (auto row = stmt->step(); row && *row; row = stmt->step()) tables.push_back(stmt->get_text(0));
  }
  // The hex form keeps line breaks in the SQL from splitting a row's line.
  rows("SELECT type, name, tbl_name, hex(sql) FROM sqlite_schema");
  for (const std::string& table : tables) {
    std::string columns;
    auto info = conn.prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid");
    EXPECT_TRUE(info);
    if (!info) continue;
    EXPECT_TRUE(info->bind(1, table).has_value());
    for (auto row = info->step(); row && *row; row = info->step()) {
      const std::string quoted = "\"" + info->get_text(0) + "\"";
      // The type is kept beside the bytes because hex() alone reads numbers as text: integer 1
      // gives "integer:31", text '1' gives "text:31", and NULL gives "null:".
      columns += (columns.empty() ? "" : ", ") + std::string("typeof(") + quoted + ") || ':' || hex(" + quoted + ")";
    }
    out += "== " + table + "\n";
    rows("SELECT " + columns + " FROM \"" + table + "\"");
  }
  return out;
}

}  // namespace pelvaro::test
