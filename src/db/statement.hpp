#pragma once
// A prepared SQLite statement. Values are always bound (text with its byte
// length, so U+0000 survives); columns are read by index.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "db/error.hpp"
#include "db/try.hpp"

namespace pelvaro::db {

class Connection;
struct StatementSlot;

class Statement {
 public:
  Statement() = default;
  // With a slot the statement goes back to its connection's cache when
  // dropped; without one it is finalized.
  Statement(sqlite3_stmt* stmt, Connection* owner, StatementSlot* slot = nullptr)
      : stmt_(stmt), owner_(owner), slot_(slot) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept { *this = std::move(other); }
  Statement& operator=(Statement&& other) noexcept;
  ~Statement();

  sqlite3_stmt* raw() const { return stmt_; }
  // Finalizes the statement now, never handing it back to the cache.
  void finalize();
  int parameter_count() const { return sqlite3_bind_parameter_count(stmt_); }

  // Binding; indexes start at 1 as in SQLite.
  [[nodiscard]] DbResult<void> bind_null(int index);
  [[nodiscard]] DbResult<void> bind(int index, std::int64_t value);
  [[nodiscard]] DbResult<void> bind(int index, double value);
  [[nodiscard]] DbResult<void> bind(int index, std::string_view text);
  [[nodiscard]] DbResult<void> bind_blob(int index, const void* data, std::size_t size);
  [[nodiscard]] DbResult<void> bind(int index, std::nullptr_t) { return bind_null(index); }
  [[nodiscard]] DbResult<void> bind(int index, bool value) { return bind(index, std::int64_t{value ? 1 : 0}); }
  [[nodiscard]] DbResult<void> bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  [[nodiscard]] DbResult<void> bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, std::int64_t>)
  [[nodiscard]] DbResult<void> bind(int index, T value) {
    return bind(index, static_cast<std::int64_t>(value));
  }
  template <class T>
  [[nodiscard]] DbResult<void> bind(int index, const std::optional<T>& value) {
    if (!value) return bind_null(index);
    return bind(index, *value);
  }

  // Binds every argument in order (?1, ?2, …) after checking the count.
  template <class... Args>
  [[nodiscard]] DbResult<void> bind_all(const Args&... args) {
    constexpr int given = static_cast<int>(sizeof...(Args));
    TRY_VOID(check_parameter_count(given));
    int index = 0;
    DbResult<void> result{};
    ((result ? (result = bind(++index, args), 0) : 0), ...);
    return result;
  }

  // Steps once: true when a row is ready, false when the statement is done.
  [[nodiscard]] DbResult<bool> step();
  // Steps to the end, ignoring rows.
  [[nodiscard]] DbResult<void> run();
  void reset();

  int column_count() const { return sqlite3_column_count(stmt_); }
  int column_type(int i) const { return sqlite3_column_type(stmt_, i); }
  bool is_null(int i) const { return column_type(i) == SQLITE_NULL; }
  std::int64_t get_int64(int i) const { return sqlite3_column_int64(stmt_, i); }
  double get_double(int i) const { return sqlite3_column_double(stmt_, i); }
  std::string get_text(int i) const;
  std::vector<unsigned char> get_blob(int i) const;
  std::string_view column_name(int i) const;

 private:
  [[nodiscard]] DbResult<void> check(int rc);
  [[nodiscard]] DbResult<void> check_parameter_count(int given) const;

  sqlite3_stmt* stmt_ = nullptr;
  Connection* owner_ = nullptr;
  StatementSlot* slot_ = nullptr;
};

}  // namespace pelvaro::db
