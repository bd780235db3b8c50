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

[[nodiscard]] inline db::DbResult<void> bind_list(db::Statement& stmt, const BoundValues& values) {
  const int needed = stmt.parameter_count();
  if (static_cast<int>(values.size()) != needed) {
    return std::unexpected(parameter_count_error(static_cast<int>(values.size()), needed));
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    auto bound = std::visit([&](const auto& v) { return stmt.bind(index, v); }, values[i]);
    if (!bound) return bound;
  }
  return {};
}

}  // namespace pelvaro::queries
