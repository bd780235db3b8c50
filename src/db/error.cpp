#include "db/error.hpp"

#include <sqlite3.h>

namespace pelvaro::db {
namespace {
constexpr std::string_view kNoRows = "Query returned no rows";

void escape_debug(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  out += '"';
}
}  // namespace

DbError DbError::no_rows() { return sqlite(std::string(kNoRows), 0); }

bool DbError::is_no_rows() const { return kind == DbErrorKind::Sqlite && sqlite_code == 0 && message == kNoRows; }

bool DbError::is_constraint() const {
  return kind == DbErrorKind::Sqlite && (sqlite_code & 0xff) == SQLITE_CONSTRAINT;
}
bool DbError::is_foreign_key() const {
  return kind == DbErrorKind::Sqlite && sqlite_code == SQLITE_CONSTRAINT_FOREIGNKEY;
}
bool DbError::is_unique() const {
  return kind == DbErrorKind::Sqlite &&
         (sqlite_code == SQLITE_CONSTRAINT_UNIQUE || sqlite_code == SQLITE_CONSTRAINT_PRIMARYKEY);
}

std::string_view kind_name(DbErrorKind kind) {
  switch (kind) {
    case DbErrorKind::Sqlite: return "Sqlite";
    case DbErrorKind::Pool: return "Pool";
    case DbErrorKind::Migration: return "Migration";
    case DbErrorKind::Io: return "Io";
    case DbErrorKind::Writer: return "Writer";
    case DbErrorKind::Channel: return "Channel";
    case DbErrorKind::Validation: return "Validation";
    case DbErrorKind::NotFound: return "NotFound";
    case DbErrorKind::Internal: return "Internal";
  }
  return "Internal";
}

std::string DbError::display() const {
  std::string_view prefix;
  switch (kind) {
    case DbErrorKind::Sqlite: prefix = "SQLite Veritabanı Hatası: "; break;
    case DbErrorKind::Pool: prefix = "Bağlantı Havuzu Hatası: "; break;
    case DbErrorKind::Migration: prefix = "Migrasyon Hatası: "; break;
    case DbErrorKind::Io: prefix = "IO Hatası: "; break;
    case DbErrorKind::Writer: prefix = "Yazıcı Aktör Hatası: "; break;
    case DbErrorKind::Channel: prefix = "Kanal İletişim Hatası: "; break;
    case DbErrorKind::Validation: prefix = "Doğrulama Hatası: "; break;
    case DbErrorKind::NotFound: prefix = "Kayıt Bulunamadı: "; break;
    case DbErrorKind::Internal: prefix = "İç Sistem Hatası: "; break;
  }
  std::string out(prefix);
  out += message;
  return out;
}

std::string DbError::debug() const {
  std::string out(kind_name(kind));
  out += '(';
  escape_debug(out, message);
  out += ')';
  return out;
}

}  // namespace pelvaro::db
