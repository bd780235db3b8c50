/*
 * Turns a failed open or a refused write on the SQLite database into an Io error whose Turkish
 * text names the obstacle and the remedy. The two explain functions probe the disk after the
 * failure with stat, faccessat and statvfs, and the first probe that matches decides the text.
 * Their order matters: a folder that cannot be entered makes what lies below look missing, and a
 * read-only mount makes writable modes look refused. sqlite_failure feeds a connection's errors
 * into the refused-write path, and start_failure_reason prints the explained text as it stands. No
 * state is kept between calls.
 */
#include "db/open_failure.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace pelvaro::db {
namespace fs = std::filesystem;

namespace {

// Below this much free space a failed write is taken for a full disk.
constexpr unsigned long long kFullDiskBytes = 1ull << 20;

// Checked as this process's effective user, as the open itself was made.
bool allowed(const fs::path& p, int mode) { return ::faccessat(AT_FDCWD, p.c_str(), mode, AT_EACCESS) == 0; }

// False for whatever stat cannot reach, not just for a missing file, so the callers' `present(...)
// && !allowed(...)` tests stay silent about paths they cannot see.
bool present(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

// Purely lexical: "/srv/a/../shop.db" becomes "/srv/shop.db" without resolving symbolic links. If
// the absolute form cannot be had, the path is used as given.
fs::path absolute_of(const std::string& path) {
  std::error_code ec;
  fs::path abs = fs::absolute(path, ec);
  return ec ? fs::path(path) : abs.lexically_normal();
}

// A failed read or write of the file itself rather than a refusal of its content.
bool is_storage_failure(const DbError& e) {
  // Extended SQLite codes keep the primary code in the low byte: SQLITE_IOERR_WRITE is 778, and
  // 778 & 0xff is 10, SQLITE_IOERR.
  const int primary = e.sqlite_code & 0xff;
  if (e.kind == DbErrorKind::Sqlite && (primary == SQLITE_IOERR || primary == SQLITE_FULL)) return true;
  return e.message.find("disk") != std::string::npos;
}

// Whether the file system that holds `p` is mounted read-only: no mode of the
// file or the folder can help there.
bool on_read_only_file_system(const fs::path& p) {
  struct statvfs vfs {};
  return ::statvfs(p.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
}

// `what_failed` lands directly after a word, so it must bring its own comma and space, or be
// empty.
std::string read_only_file_system_text(const fs::path& dir, const char* what_failed) {
  return fmt::format(
      "Veritabanı klasörü salt okunur bir dosya sisteminde{}: {}. Dosya izinleri burada işe yaramaz: dosya "
      "sistemini yazılabilir olarak bağlayın (ör. mount -o remount,rw) ya da veritabanını yazılabilir bir diske "
      "taşıyıp yerini PELVARO_DB_PATH ile gösterin ve programı yeniden başlatın.",
      what_failed, dir.string());
}

}  // namespace

std::optional<std::string> folder_access_problem(const std::string& dir) {
  fs::path so_far;
  // "/srv/data" is walked as "/", "/srv", "/srv/data". Each folder is tested for entry before the
  // next stat, which would otherwise fail inside a closed folder and be taken for a missing one.
  for (const fs::path& part : absolute_of(dir)) {
    // A trailing slash yields an empty last part.
    if (part.empty()) continue;
    so_far /= part;
    struct stat st {};
    if (::stat(so_far.c_str(), &st) != 0) return std::nullopt;  // missing from here on: to be created
    if (!S_ISDIR(st.st_mode)) return std::nullopt;               // creating the folder names it
    if (!allowed(so_far, X_OK)) {
      return fmt::format(
          "Veritabanı klasörüne girme izni yok: {}. Programı çalıştıran kullanıcıya bu klasörde geçiş izni verin "
          "(ör. chmod u+x) ya da veritabanı için başka bir klasör seçin (PELVARO_DB_PATH).",
          so_far.string());
    }
  }
  return std::nullopt;
}

std::optional<std::string> side_file_problem(const std::string& path) {
  if (path.rfind("file:", 0) == 0) return std::nullopt;
  for (const char* suffix : {"-wal", "-shm"}) {
    const fs::path side = absolute_of(path + suffix);
    // A missing side file is no problem, since SQLite makes it when needed.
    if (present(side) && !allowed(side, R_OK | W_OK)) {
      return fmt::format(
          "Veritabanının {} dosyasına yazılamıyor: {}. Dosyanın sahibi programı çalıştıran kullanıcı olsun ve okuma "
          "ve yazma izni verin (ör. chmod u+rw); dosyayı silmeyin, içinde kaydedilmiş işlemler olabilir.",
          suffix, side.string());
    }
  }
  return std::nullopt;
}

DbError explain_open_failure(const std::string& path, DbError error) {
  if (path.rfind("file:", 0) == 0) return error;
  const fs::path file = absolute_of(path);
  const fs::path dir = file.parent_path();
  if (auto problem = folder_access_problem(dir.string())) return DbError::io(*problem);
  // Must precede the permission checks: on a read-only mount W_OK fails whatever the mode, and the
  // advice would wrongly be chmod.
  if (present(dir) && on_read_only_file_system(dir)) return DbError::io(read_only_file_system_text(dir, ""));

  if (present(file) && !allowed(file, R_OK | W_OK)) {
    return DbError::io(fmt::format(
        "Veritabanı dosyası salt okunur: {}. Programı çalıştıran kullanıcıya dosyada okuma ve yazma izni verin "
        "(ör. chmod u+rw) ve programı yeniden başlatın.",
        file.string()));
  }
  if (auto problem = side_file_problem(file.string())) return DbError::io(*problem);
  if (present(dir) && !allowed(dir, W_OK | X_OK)) {
    return DbError::io(fmt::format(
        "Veritabanı klasörüne yazılamıyor: {}. Veritabanı dosyasının yanına -wal ve -shm dosyaları yazılır: "
        "programı çalıştıran kullanıcıya bu klasörde yazma izni verin (ör. chmod u+w) ve programı yeniden başlatın.",
        dir.string()));
  }
  // Permissions explain nothing from here on. The size limit and free space are blamed only for
  // errors that look like failed storage.
  if (!is_storage_failure(error)) return error;

  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    return DbError::io(fmt::format(
        "Dosya boyutu sınırı ({} bayt, ulimit -f) veritabanı dosyasının büyümesine izin vermiyor: {}. Sınırı "
        "kaldırın (ulimit -f unlimited) ve programı yeniden başlatın.",
        static_cast<unsigned long long>(limit.rlim_cur), file.string()));
  }
  struct statvfs vfs {};
  if (::statvfs(dir.c_str(), &vfs) == 0) {
    // f_bavail counts blocks of f_frsize bytes open to unprivileged users. With 4096-byte blocks,
    // 255 free give 1044480 bytes and count as full, while 256 give exactly 1048576 and do not.
    // The cast comes first so that the product is computed in the wide type.
    const unsigned long long free_bytes = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
    if (free_bytes < kFullDiskBytes) {
      return DbError::io(fmt::format(
          "Diskte yer kalmadı: veritabanı klasörünün ({}) bulunduğu diskte {} bayt boş. Diskte yer açın ve programı "
          "yeniden başlatın.",
          dir.string(), free_bytes));
    }
  }
  return error;
}

DbError explain_refused_write(const std::string& file, DbError error) {
  // An empty name means the connection has no file on disk, such as an in-memory database, so
  // there is nothing to probe.
  if (error.kind != DbErrorKind::Sqlite || (error.sqlite_code & 0xff) != SQLITE_READONLY || file.empty()) return error;
  const fs::path abs = absolute_of(file);
  if (present(abs) && on_read_only_file_system(abs)) {
    return DbError::io(read_only_file_system_text(abs.parent_path(), ", kayıt yapılamadı"));
  }
  if (present(abs) && !allowed(abs, W_OK)) {
    // The writer opens the file afresh before its next job once it is writable.
    return DbError::io(fmt::format(
        "Veritabanı dosyası salt okunur, kayıt yapılamadı: {}. Programı çalıştıran kullanıcıya dosyada okuma ve yazma "
        "izni verin (ör. chmod u+rw) ve işlemi yeniden deneyin; programı yeniden başlatmak gerekmez.",
        abs.string()));
  }
  if (auto problem = side_file_problem(abs.string())) return DbError::io(*problem);
  const fs::path dir = abs.parent_path();
  if (present(dir) && !allowed(dir, W_OK | X_OK)) {
    return DbError::io(fmt::format(
        "Veritabanı klasörüne yazılamıyor, kayıt yapılamadı: {}. Programı çalıştıran kullanıcıya bu klasörde yazma "
        "izni verin (ör. chmod u+w) ve işlemi yeniden deneyin.",
        dir.string()));
  }
  // Nothing on the disk refuses the write now, yet the connection was refused, for example when
  // permissions were restored after it had opened the file read-only. Hence the advice to restart.
  return DbError::io(fmt::format(
      "Veritabanına yazılamıyor, kayıt yapılamadı: {} salt okunur açık. Programı yeniden başlatın; sorun sürerse "
      "dosyanın ve yanındaki -wal ve -shm dosyalarının okuma ve yazma izinlerine bakın.",
      abs.string()));
}

DbError sqlite_failure(sqlite3* db, std::string message, int code) {
  DbError error = DbError::sqlite(std::move(message), code);
  if ((code & 0xff) != SQLITE_READONLY || db == nullptr) return error;
  // May be null, which becomes the empty name that leaves the error unchanged.
  const char* file = sqlite3_db_filename(db, "main");
  return explain_refused_write(file ? file : "", std::move(error));
}

void make_side_files_owner_writable(const std::string& path) {
  if (path.rfind("file:", 0) == 0) return;
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const std::string side = path + suffix;
    struct stat st {};
    // Only the owner (or a privileged user) may change a mode, so files of other users are passed
    // over, as are missing and non-regular ones.
    if (::stat(side.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    // The mask 07777 drops the file type and keeps the other permission bits: 0440 becomes 0640. A
    // failed chmod is ignored here.
    if ((st.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR)) continue;
    (void)::chmod(side.c_str(), (st.st_mode & 07777) | S_IRUSR | S_IWUSR);
  }
}

std::string start_failure_reason(const DbError& error) {
  return error.kind == DbErrorKind::Io ? error.message : error.debug();
}

// A missing file also gives false.
bool database_file_writable(const std::string& file) { return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0; }

}  // namespace pelvaro::db
