#pragma once
// The detail lines of EXPLAIN QUERY PLAN for one statement, and the names
// of the tables or aliases that the plan reads by a full scan.
#include <string>
#include <vector>

#include "db/connection.hpp"

namespace pelvaro::test {

inline std::vector<std::string> query_plan(db::Connection& conn, const std::string& sql) {
  std::vector<std::string> lines;
  auto stmt = conn.prepare("EXPLAIN QUERY PLAN " + sql);
  if (!stmt) return {"prepare failed: " + stmt.error().message};
  while (true) {
    auto row = stmt->step();
    if (!row || !*row) break;
    lines.push_back(stmt->get_text(3));
  }
  return lines;
}

// "SCAN p", "SCAN warehouse_stocks USING INDEX x" -> "p", "warehouse_stocks".
inline std::vector<std::string> scanned(const std::vector<std::string>& plan) {
  std::vector<std::string> names;
  for (const auto& line : plan) {
    if (line.rfind("SCAN ", 0) != 0) continue;
    auto rest = line.substr(5);
    names.push_back(rest.substr(0, rest.find(' ')));
  }
  return names;
}

inline std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

}  // namespace pelvaro::test
