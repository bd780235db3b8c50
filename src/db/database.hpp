#pragma once
// Where the database file lives and how it is opened at start-up.
#include <filesystem>
#include <memory>
#include <string>

#include "db/db_state.hpp"

namespace pelvaro::db {

// PELVARO_DB_PATH (set and not empty), else <data folder>/Pelvaro/data/
// pelvaro_retail.db, else ../pelvaro_data/pelvaro_retail.db. The data folder
// of the last two rows is created on the way.
std::string resolve_database_path();

struct OpenOptions {
  WriterOptions writer;
  PoolOptions pool;
};

struct OpenedDatabase {
  DbState state;
  std::shared_ptr<WriterThread> writer_thread;

  // Orderly end: drops this handle's sender and waits for the writer to
  // finish its queue. Other holders of DbState must be gone first.
  void close();
};

// Folder check, writer start (migrations before ready), read pool.
[[nodiscard]] DbResult<OpenedDatabase> open_database(const std::string& path, OpenOptions options = {});

// ":memory:", "" and mode=memory URIs would give every connection its own
// throw-away database.
bool is_memory_path(const std::string& path);

}  // namespace pelvaro::db
