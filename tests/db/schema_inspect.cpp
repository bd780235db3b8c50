#include "db/schema_inspect.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "db/pragmas.hpp"

namespace pelvaro::test {
namespace {

// NULL becomes the word NULL, which scalar_int() relies on. Text and blobs both take the default
// branch.
std::string value_text(const db::Statement& stmt, int i) {
  switch (stmt.column_type(i)) {
    case SQLITE_NULL: return "NULL";
    case SQLITE_INTEGER: return std::to_string(stmt.get_int64(i));
    case SQLITE_FLOAT: return fmt::format("{}", stmt.get_double(i));
    default: return stmt.get_text(i);
  }
}

// Doubles inner quotes, as SQL identifiers need: a"b becomes "a""b". Used where a table name
// cannot be bound as a parameter.
std::string quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

// Like rows(), with arg bound to ?1, so a table or index name needs no quoting. A failing step
// ends the loop and the rows read so far are returned.
std::vector<std::string> bound_rows(db::Connection& conn, std::string_view sql, const std::string& arg) {
  std::vector<std::string> out;
  auto stmt = conn.prepare(sql);
  EXPECT_TRUE(stmt) << sql << ": " << stmt.error().display();
  if (!stmt) return out;
  EXPECT_TRUE(stmt->bind_all(arg));
  while (true) {
    auto row = stmt->step();
    EXPECT_TRUE(row) << sql << ": " << row.error().display();
    if (!row || !*row) break;
    std::vector<std::string> cells;
    for (int i = 0; i < stmt->column_count(); ++i) cells.push_back(value_text(*stmt, i));
    out.push_back(join(cells, "|"));
  }
  return out;
}

std::string collapse_spaces(std::string_view s) {
  std::string out;
  bool space = false;
  for (char c : s) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      space = true;
      continue;
    }
    // A run of whitespace is written only when another character follows, so none is left at
    // either end: "  a \n b " gives "a b".
    if (space && !out.empty()) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

}  // namespace

db::Connection open_configured(const std::string& path) {
  auto conn = db::Connection::open(path);
  EXPECT_TRUE(conn) << path << ": " << conn.error().display();
  if (!conn) return {};
  auto r = db::apply_connection_pragmas(*conn);
  EXPECT_TRUE(r) << r.error().display();
  return std::move(*conn);
}

std::vector<std::string> rows(db::Connection& conn, std::string_view sql) {
  std::vector<std::string> out;
  auto stmt = conn.prepare(sql);
  EXPECT_TRUE(stmt) << sql << ": " << stmt.error().display();
  if (!stmt) return out;
  while (true) {
    auto row = stmt->step();
    EXPECT_TRUE(row) << sql << ": " << row.error().display();
    if (!row || !*row) break;
    std::vector<std::string> cells;
    for (int i = 0; i < stmt->column_count(); ++i) cells.push_back(value_text(*stmt, i));
    out.push_back(join(cells, "|"));
  }
  return out;
}

// Answers the first row only, and fails the test when there is none.
std::string scalar(db::Connection& conn, std::string_view sql) {
  auto r = rows(conn, sql);
  EXPECT_FALSE(r.empty()) << sql;
  return r.empty() ? std::string() : r.front();
}

std::int64_t scalar_int(db::Connection& conn, std::string_view sql) {
  std::string s = scalar(conn, sql);
  // No row, an empty text and NULL all give -1. Other text goes to stoll, which throws when it
  // does not start with a number.
  return s.empty() || s == "NULL" ? -1 : std::stoll(s);
}

std::vector<std::string> table_names(db::Connection& conn) {
  // In LIKE a bare underscore matches any character; the escape makes it literal, so only names
  // starting with "sqlite_" are left out.
  return rows(conn, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!' "
                    "ORDER BY name");
}

std::string columns_of(db::Connection& conn, const std::string& table) {
  std::vector<std::string> cols;
  // Ordered by cid, so a changed column order changes the text. A column reads like "id TEXT nn
  // pk" or "quantity INTEGER nn =1".
  auto stmt = conn.prepare("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1) ORDER BY cid");
  EXPECT_TRUE(stmt);
  if (!stmt) return {};
  EXPECT_TRUE(stmt->bind_all(table));
  while (true) {
    auto row = stmt->step();
    if (!row || !*row) break;
    std::string col = stmt->get_text(0) + " " + stmt->get_text(1);
    if (stmt->get_int64(2)) col += " nn";
    // pk holds the column's place in the key, counted from 1; any place gives the same mark.
    if (stmt->get_int64(4)) col += " pk";
    if (!stmt->is_null(3)) col += " =" + stmt->get_text(3);
    cols.push_back(std::move(col));
  }
  return join(cols, ", ");
}

std::vector<std::string> uniques_of(db::Connection& conn, const std::string& table) {
  std::vector<std::string> out;
  // Origin 'u' picks the indexes SQLite makes for UNIQUE constraints. Their generated names are
  // used for the lookup only: UNIQUE (a, b) comes out as "a,b", in key order.
  for (const std::string& index :
       bound_rows(conn, "SELECT name FROM pragma_index_list(?1) WHERE origin = 'u' ORDER BY name", table)) {
    out.push_back(join(bound_rows(conn, "SELECT name FROM pragma_index_info(?1) ORDER BY seqno", index), ","));
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> foreign_keys_of(db::Connection& conn, const std::string& table) {
  // One line for each column of a key, such as "account_id>accounts.id CASCADE".
  auto out = bound_rows(conn,
                        "SELECT \"from\" || '>' || \"table\" || '.' || \"to\" || ' ' || on_delete "
                        "FROM pragma_foreign_key_list(?1)",
                        table);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> named_indexes(db::Connection& conn) {
  std::vector<std::string> out;
  // Indexes SQLite makes itself have no SQL; those of UNIQUE constraints are covered by
  // uniques_of().
  auto stmt = conn.prepare("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
  EXPECT_TRUE(stmt);
  if (!stmt) return out;
  struct Index {
    std::string name, table, sql;
  };
  std::vector<Index> found;
  while (true) {
    auto row = stmt->step();
    if (!row || !*row) break;
    found.push_back({stmt->get_text(0), stmt->get_text(1), stmt->get_text(2)});
  }
  for (const Index& ix : found) {
    std::vector<std::string> cols;
    // key = 1 drops the extra columns, such as the rowid, that SQLite stores at the end of an
    // index.
    for (const std::string& c :
         bound_rows(conn, "SELECT name, \"desc\" FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno", ix.name)) {
      // Each row is "name|desc": "created_at|1" becomes "created_at DESC", and "id|0" becomes
      // "id".
      auto bar = c.find('|');
      cols.push_back(c.substr(0, bar) + (c.substr(bar + 1) == "1" ? " DESC" : ""));
    }
    std::string text = fmt::format("{} ON {}({})", ix.name, ix.table, join(cols, ","));
    // The unique flag is listed per table, so the index's table is looked up in sqlite_master
    // first.
    auto flags = bound_rows(conn, "SELECT il.\"unique\" FROM sqlite_master m, pragma_index_list(m.tbl_name) il "
                                  "WHERE m.name = ?1 AND il.name = m.name", ix.name);
    if (!flags.empty() && flags.front() == "1") text += " UNIQUE";
    if (auto where = ix.sql.find(" WHERE "); where != std::string::npos) {
      // Skips the 7 characters of " WHERE " and evens out the spacing, so a partial index's
      // condition compares equal however it was wrapped.
      text += " WHERE " + collapse_spaces(std::string_view(ix.sql).substr(where + 7));
    }
    out.push_back(std::move(text));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Two databases with the same tables, constraints and indexes give the same text even if their
// CREATE statements are spaced differently. Views and triggers appear by type and name only, so a
// changed body does not show here.
std::string shape(db::Connection& conn) {
  std::ostringstream out;
  for (const std::string& t : table_names(conn)) {
    out << "table " << t << ": " << columns_of(conn, t) << "\n";
    for (const auto& u : uniques_of(conn, t)) out << "  unique " << u << "\n";
    for (const auto& f : foreign_keys_of(conn, t)) out << "  fk " << f << "\n";
  }
  for (const auto& ix : named_indexes(conn)) out << "index " << ix << "\n";
  for (const auto& o : rows(conn, "SELECT type, name FROM sqlite_master WHERE type NOT IN ('table', 'index')")) {
    out << "other " << o << "\n";
  }
  return out.str();
}

// Stricter than shape(): the stored SQL is included as written, so even a change of spacing shows.
std::string dump(db::Connection& conn) {
  std::ostringstream out;
  for (const auto& r : rows(conn, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name")) {
    out << r << "\n";
  }
  for (const std::string& t : table_names(conn)) {
    out << "== " << t << "\n";
    // A table without rowids comes in the order of its key.
    const bool keyed = !bound_rows(conn, "SELECT 1 FROM pragma_table_list WHERE name = ?1 AND wr = 1", t).empty();
    // Ordering by rowid makes the output repeatable; a table without rowids has no such column and
    // the query would fail.
    for (const auto& r : rows(conn, "SELECT * FROM " + quoted(t) + (keyed ? "" : " ORDER BY rowid"))) out << r << "\n";
  }
  return out.str();
}

}  // namespace pelvaro::test
