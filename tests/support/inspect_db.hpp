#pragma once
// Checks on a database file through a connection of their own, beside the
// writer and the pool of the code under test.
#include <cstdint>
#include <string>

#include "db/connection.hpp"

namespace pelvaro::test {

db::Connection open_inspector(const std::string& path);
// First column of the first row; -1 / "" (with a test failure) when there is none.
std::int64_t inspect_int(const std::string& path, const std::string& sql);
std::string inspect_text(const std::string& path, const std::string& sql);
void inspect_exec(const std::string& path, const std::string& sql);
// The whole database as text: the schema and every row of every table, each
// value as its type and its bytes in hex. Equal dumps mean nothing was
// written in between.
std::string inspect_dump(const std::string& path);

}  // namespace pelvaro::test
