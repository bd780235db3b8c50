#pragma once
// The one error type of the database layer and of most command bodies.
// Its display text is what the user sees; the diagnostic form is for the
// start-up stop message only.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace pelvaro::db {

enum class DbErrorKind : std::uint8_t {
  Sqlite,
  Pool,
  Migration,
  Io,
  Writer,
  Channel,
  Validation,
  NotFound,
  Internal,
};

struct [[nodiscard]] DbError {
  DbErrorKind kind = DbErrorKind::Internal;
  std::string message;   // the payload's own display text
  int sqlite_code = 0;   // extended result code for Sqlite errors, else 0

  static DbError sqlite(std::string msg, int code = 0) { return {DbErrorKind::Sqlite, std::move(msg), code}; }
  static DbError pool(std::string msg) { return {DbErrorKind::Pool, std::move(msg), 0}; }
  static DbError migration(std::string msg) { return {DbErrorKind::Migration, std::move(msg), 0}; }
  static DbError io(std::string msg) { return {DbErrorKind::Io, std::move(msg), 0}; }
  static DbError writer(std::string msg) { return {DbErrorKind::Writer, std::move(msg), 0}; }
  static DbError channel(std::string msg) { return {DbErrorKind::Channel, std::move(msg), 0}; }
  static DbError validation(std::string msg) { return {DbErrorKind::Validation, std::move(msg), 0}; }
  static DbError not_found(std::string msg) { return {DbErrorKind::NotFound, std::move(msg), 0}; }
  static DbError internal(std::string msg) { return {DbErrorKind::Internal, std::move(msg), 0}; }
  // "Query returned no rows": a query that needed a row found none.
  static DbError no_rows();

  bool is_no_rows() const;
  // SQLite constraint failures (UNIQUE, FOREIGN KEY, CHECK, NOT NULL).
  bool is_constraint() const;
  bool is_foreign_key() const;
  bool is_unique() const;

  // "SQLite Veritabanı Hatası: …" and the eight others.
  std::string display() const;
  // Variant name with the payload in parentheses: Internal("…").
  std::string debug() const;
};

std::string_view kind_name(DbErrorKind kind);

template <class T>
using DbResult = std::expected<T, DbError>;

}  // namespace pelvaro::db
