/*
 * Classifies database errors and puts them into words. The predicates read the kind and the SQLite
 * code, so callers need not parse texts. display() gives the Turkish text for the user, replacing
 * SQLite's own message where a translation exists, while debug() keeps the raw message beside the
 * name of its kind.
 */
#include "db/error.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include <optional>

namespace pelvaro::db {
namespace {
// Shared by no_rows() and is_no_rows(): the text is part of how the error is recognised, not only
// something to show.
constexpr std::string_view kNoRows = "Query returned no rows";

// Only the quote, the backslash, newline, carriage return and tab are escaped. Other bytes pass
// unchanged, so Turkish letters in UTF-8 stay readable.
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

// Code 0 is SQLITE_OK, not a failure code of SQLite's, and the text must match as well, so another
// Sqlite error carrying code 0 is not taken for an empty result.
bool DbError::is_no_rows() const { return kind == DbErrorKind::Sqlite && sqlite_code == 0 && message == kNoRows; }

bool DbError::is_constraint() const {
  // The low byte of an extended code is its primary code: SQLITE_CONSTRAINT_UNIQUE is 2067, and
  // 2067 & 0xff is 19, SQLITE_CONSTRAINT.
  return kind == DbErrorKind::Sqlite && (sqlite_code & 0xff) == SQLITE_CONSTRAINT;
}
bool DbError::is_foreign_key() const {
  // Needs the extended code; a plain SQLITE_CONSTRAINT (19) does not say which constraint broke
  // and gives false here and in is_unique().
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
  // Reached only by a value outside the enum.
  return "Internal";
}

namespace {

// What SQLite's own texts for a full disk, a failing disk, a damaged file, a
// number past its bounds, a busy database and a broken constraint mean to the user, and what to do about it. Other
// codes keep SQLite's text.
std::optional<std::string> sqlite_text_in_turkish(int code, std::string_view message) {
  // Grouped by primary code, so SQLITE_IOERR_WRITE (778) lands in the SQLITE_IOERR case (10). An
  // empty result makes display() fall back to SQLite's message.
  switch (code & 0xff) {
    case SQLITE_FULL:
      return "Disk dolu; kayıt yapılamadı. Diskte yer açıp işlemi yeniden deneyin.";
    case SQLITE_IOERR:
      return "Diske yazılamadı ya da diskten okunamadı (disk G/Ç hatası); kayıt yapılamadı. Diskin takılı ve "
             "yazılabilir olduğunu, yeterli yer ve dosya boyutu sınırı bulunduğunu kontrol edip işlemi yeniden deneyin.";
    case SQLITE_NOTADB:
      return "Dosya bir veritabanı dosyası değil ya da başı bozulmuş; okunamadı.";
    case SQLITE_CORRUPT:
      return "Veritabanı dosyası bozulmuş; kayıt yapılamadı. Programı kapatın, bozuk dosyanın bir kopyasını "
             "saklayın ve veritabanını son yedekten geri yükleyin; yedek yoksa teknik desteğe başvurun.";
    case SQLITE_TOOBIG:
      return "Kaydedilmek istenen metin ya da veri çok büyük; kayıt yapılamadı. Daha kısa bir değerle yeniden deneyin.";
    // SQLITE_ERROR covers many unrelated failures, so the message has to match exactly before it
    // is translated.
    case SQLITE_ERROR:
      // An aggregate or an expression past the largest whole number.
      if (message == "integer overflow") {
        return "Bir toplam ya da tutar saklanabilecek en büyük sayıyı aşıyor (sayı taşması); işlem yapılamadı. "
               "Aşırı büyük girilmiş tutar ya da miktarları düzeltip yeniden deneyin.";
      }
      return std::nullopt;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "Veritabanı şu anda başka bir işlem tarafından kullanılıyor; kayıt yapılamadı. Birkaç saniye sonra "
             "işlemi yeniden deneyin.";
    case SQLITE_CONSTRAINT: {
      // A trigger's refusal says it in its own words.
      if (code == SQLITE_CONSTRAINT_TRIGGER) return std::nullopt;
      // "UNIQUE constraint failed: sale_items.id": the column names the clash.
      const auto colon = message.find("failed: ");
      // The 8 skips "failed: " itself. In "UNIQUE constraint failed: sale_items.id" it is found at
      // 18, so the text from 26 on gives " (sale_items.id)". Without that marker the suffix stays
      // empty and the sentence still reads well.
      const std::string where =
          colon == std::string_view::npos ? std::string() : fmt::format(" ({})", message.substr(colon + 8));
      if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) {
        return fmt::format("Bu kimlik ya da numara başka bir kayıtta zaten kullanılıyor{}. Farklı bir değerle "
                           "yeniden deneyin.",
                           where);
      }
      if (code == SQLITE_CONSTRAINT_FOREIGNKEY) {
        return "Kayıt, bulunmayan bir kayda bağlanıyor ya da başka kayıtlar ona bağlı. Seçilen kayıtların hâlâ "
               "var olduğunu kontrol edip yeniden deneyin.";
      }
      // What is left here includes NOT NULL and CHECK failures, hence the wording about a missing
      // or invalid field.
      return fmt::format("Kayıt veritabanının kurallarına uymuyor (eksik ya da geçersiz bir alan){}. Bilgileri "
                         "kontrol edip yeniden deneyin.",
                         where);
    }
    default: return std::nullopt;
  }
}

}  // namespace

std::string DbError::display() const {
  if (kind == DbErrorKind::Sqlite) {
    // The translation needs the full extended code, since the constraint texts differ by it. A
    // no_rows() error has code 0, gets no translation and comes out as the prefix plus its English
    // text.
    if (auto text = sqlite_text_in_turkish(sqlite_code, message)) return "SQLite Veritabanı Hatası: " + *text;
  }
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

// A validation error with the message a"b becomes Validation("a\"b"). Nothing is translated here,
// so SQLite's own wording survives.
std::string DbError::debug() const {
  std::string out(kind_name(kind));
  out += '(';
  escape_debug(out, message);
  out += ')';
  return out;
}

}  // namespace pelvaro::db
