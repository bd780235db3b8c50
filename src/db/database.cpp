/*
 * Picks the path of the database file and opens the database on it. Opening runs in a fixed order:
 * memory paths are refused, the folder and files of a plain path are prepared, the writer starts,
 * and then the read pool opens. Both halves are handed out in one OpenedDatabase, whose close()
 * takes them down again.
 */
#include "db/database.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>

#include "platform/data_dir.hpp"
#include "platform/system_error_text.hpp"
#include "platform/text.hpp"
#include "db/open_failure.hpp"
#include "db/try.hpp"

namespace pelvaro::db {
namespace fs = std::filesystem;

std::string resolve_database_path() {
  // Returned as it stands, with no folder made for it here; open_database creates a missing parent
  // later.
  if (auto v = platform::env_utf8("PELVARO_DB_PATH"); v && !v->empty()) return *v;
  if (auto data = platform::local_app_data()) {
    // A failure to create the folder is ignored here: open_database looks at the same parent again
    // and returns the error with its reason.
    fs::path dir = *data / "Pelvaro" / "data";
    (void)platform::create_private_dirs(dir);
    return (dir / "pelvaro_retail.db").string();
  }
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) cwd = ".";
  fs::path dir = cwd / ".." / "pelvaro_data";
  (void)platform::create_private_dirs(dir);
  return (dir / "pelvaro_retail.db").string();
}

namespace {

// The folder that could not be made, with the reason in words and what to do.
std::string folder_creation_text(const fs::path& dir, std::error_code e) {
  std::string reason;
  switch (e.value()) {
    case ENOTDIR: reason = "yolunda klasör olmayan bir dosya var"; break;
    case EACCES:
    case EPERM: reason = "üst klasöre yazma izni yok"; break;
    default: reason = platform::system_error_text(e);
  }
  return fmt::format("Veritabanı dizini oluşturulamadı: {} ({}). Klasörü oluşturun ya da başka bir veritabanı yolu "
                     "seçin (PELVARO_DB_PATH).",
                     dir.string(), reason);
}

}  // namespace

bool is_memory_path(const std::string& path) {
  if (path.empty() || path == ":memory:") return true;
  if (path.rfind("file:", 0) == 0) {
    const std::string lower = platform::ascii_lower(path);
    if (lower.find("mode=memory") != std::string::npos) return true;
    std::string rest = lower.substr(5);
    auto q = rest.find('?');
    // Without a '?' q is npos and the whole rest is the name. "file::memory:?cache=shared" leaves
    // ":memory:", and "file:?cache=shared" leaves an empty name; both count as memory.
    std::string name = rest.substr(0, q);
    if (name.empty() || name == ":memory:") return true;
  }
  return false;
}

void OpenedDatabase::close() {
  if (state.pool) state.pool->shutdown();
  // Must come before the join: the writer finishes only after its senders are gone, so joining
  // while this handle still holds one could wait forever.
  state = DbState{};
  if (writer_thread) writer_thread->join();
  writer_thread.reset();
}

DbResult<OpenedDatabase> open_database(const std::string& path, OpenOptions options) {
  if (is_memory_path(path)) {
    return std::unexpected(DbError::internal(
        fmt::format("Veritabanı yolu bir dosya olmalı, bellek içi veritabanı kullanılamaz: \"{}\"", path)));
  }
  const bool is_uri = path.rfind("file:", 0) == 0;
  if (!is_uri) {
    fs::path file(path);
    fs::path parent = file.parent_path();
    if (!parent.empty()) {
      // A folder that exists but cannot be entered is named as such, not as
      // one that could not be created.
      if (auto problem = folder_access_problem(parent.string())) return std::unexpected(DbError::io(*problem));
      std::error_code ec;
      if (!fs::is_directory(parent, ec)) {
        if (auto e = platform::create_private_dirs(parent)) {
          return std::unexpected(DbError::io(folder_creation_text(parent, e)));
        }
      }
    }
    // A new file is made private before SQLite opens it; SQLite gives its
    // -wal and -shm files the same mode.
    (void)platform::create_private_file(file);
    // Done before the check, so a problem found after it ends the open before the writer starts.
    make_side_files_owner_writable(path);
    if (auto problem = side_file_problem(path)) return std::unexpected(DbError::io(*problem));
  }
  auto writer = start_db_writer(path, options.writer);
  // Runs before the writer's result is looked at, so the side files are adjusted even when the
  // start failed.
  if (!is_uri) make_side_files_owner_writable(path);
  if (!writer) return std::unexpected(explain_open_failure(path, std::move(writer).error()));
  auto pool = ReadPool::open(path, options.pool);
  if (!is_uri) make_side_files_owner_writable(path);
  if (!pool) return std::unexpected(explain_open_failure(path, std::move(pool).error()));
  OpenedDatabase db;
  db.state.pool = std::move(*pool);
  db.state.writer = std::move(writer->sender);
  db.writer_thread = std::move(writer->thread);
  return db;
}

}  // namespace pelvaro::db
