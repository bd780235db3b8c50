#pragma once
// A statement's parameters gathered while its filter text is built from
// fixed fragments, then bound in order to ?1, ?2, ...
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "db/statement.hpp"
#include "queries/runner.hpp"

namespace pelvaro::queries {

using BoundValue = std::variant<std::string, std::int64_t, double>;
using BoundValues = std::vector<BoundValue>;

// Binds `values` to ?first, ?first+1, ... (the statement's earlier
// parameters bound apart), and they must be its last.
[[nodiscard]] inline db::DbResult<void> bind_list(db::Statement& stmt, const BoundValues& values, int first = 1) {
  const int needed = stmt.parameter_count();
  const int given = first - 1 + static_cast<int>(values.size());
  if (given != needed) return std::unexpected(parameter_count_error(given, needed));
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int index = first + static_cast<int>(i);
    auto bound = std::visit([&](const auto& v) { return stmt.bind(index, v); }, values[i]);
    if (!bound) return bound;
  }
  return {};
}

}  // namespace pelvaro::queries
