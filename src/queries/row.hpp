#pragma once
// Typed column reads of one result row. A stored value of a storage class the
// kind does not accept is an error ("Invalid column type …"), never a silent
// conversion.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/error.hpp"
#include "db/statement.hpp"

namespace pelvaro::queries {

class Row {
 public:
  explicit Row(const db::Statement& stmt) : stmt_(stmt) {}

  [[nodiscard]] db::DbResult<std::string> text(int i) const;
  [[nodiscard]] db::DbResult<std::optional<std::string>> opt_text(int i) const;
  [[nodiscard]] db::DbResult<std::int64_t> integer(int i) const;
  [[nodiscard]] db::DbResult<std::optional<std::int64_t>> opt_integer(int i) const;
  // REAL as stored, INTEGER converted.
  [[nodiscard]] db::DbResult<double> real(int i) const;
  [[nodiscard]] db::DbResult<std::optional<double>> opt_real(int i) const;
  // True only for exactly 1.
  [[nodiscard]] db::DbResult<bool> flag(int i) const;
  // True for any integer other than 0.
  [[nodiscard]] db::DbResult<bool> boolean(int i) const;

  // The same kinds addressed by result-column name. Names compare without
  // regard to ASCII case and the first matching column counts; a name no
  // column has is "Invalid column name: {}".
  [[nodiscard]] db::DbResult<std::string> text(std::string_view name) const;
  [[nodiscard]] db::DbResult<std::optional<std::string>> opt_text(std::string_view name) const;
  [[nodiscard]] db::DbResult<std::int64_t> integer(std::string_view name) const;
  [[nodiscard]] db::DbResult<std::optional<std::int64_t>> opt_integer(std::string_view name) const;

  // Column position by name (ASCII case ignored, first match); -1 when the
  // row has no such column.
  int index_of(std::string_view name) const;
  const db::Statement& statement() const { return stmt_; }

 private:
  db::DbError invalid_type(int i) const;
  std::string_view name_of(int i) const;
  [[nodiscard]] db::DbResult<int> column(std::string_view name) const;
  const db::Statement& stmt_;
  // The result columns' names, asked of SQLite once, when a column is first
  // addressed by name.
  mutable std::vector<std::string_view> names_;
  mutable bool distinct_ = true;   // no two names equal (ASCII case ignored)
  mutable std::size_t next_ = 0;   // the column after the last one found by name
};

// "Null", "Integer", "Real", "Text", "Blob".
std::string_view storage_class_name(int sqlite_type);

}  // namespace pelvaro::queries
