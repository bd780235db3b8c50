#pragma once
// Reading a database file back for schema tests: rows as text, the shape of
// every table and index, and a full dump for before/after comparisons.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"

namespace pelvaro::test {

// A connection set up as the writer sets up its own (WAL, foreign keys on).
db::Connection open_configured(const std::string& path);

// Every row of `sql` as "a|b|c"; NULL is written NULL.
std::vector<std::string> rows(db::Connection& conn, std::string_view sql);
// The single value of the first row.
std::string scalar(db::Connection& conn, std::string_view sql);
std::int64_t scalar_int(db::Connection& conn, std::string_view sql);

// User tables (no sqlite_ internals), sorted by name.
std::vector<std::string> table_names(db::Connection& conn);

// "name TYPE[ nn][ pk][ =default]" per column, ", " between columns.
std::string columns_of(db::Connection& conn, const std::string& table);
// Column lists of the UNIQUE constraints ("a,b"), sorted.
std::vector<std::string> uniques_of(db::Connection& conn, const std::string& table);
// "from>parent.to ON_DELETE" per foreign key, sorted.
std::vector<std::string> foreign_keys_of(db::Connection& conn, const std::string& table);
// "name ON table(col,col DESC)[ UNIQUE][ WHERE …]" per named index, sorted.
std::vector<std::string> named_indexes(db::Connection& conn);

// Tables, columns, constraints and indexes as one text.
std::string shape(db::Connection& conn);
// sqlite_master and every row of every table, as one text.
std::string dump(db::Connection& conn);

}  // namespace pelvaro::test
