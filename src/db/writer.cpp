#include "db/writer.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

#include "db/migrations.hpp"
#include "db/open_failure.hpp"
#include "db/path_indexes.hpp"
#include "db/pragmas.hpp"
#include "db/try.hpp"
#include "db/wal_bound.hpp"
#include "platform/log.hpp"
#include "platform/thread_name.hpp"

namespace pelvaro::db {
namespace {

// Looked up when something is to be said: a writer that never logs (a
// one-shot call) sets up no logging.
std::shared_ptr<spdlog::logger> writer_log() { return platform::logger("pelvaro_pos::db::writer"); }

// The writer's connection made ready for work: its settings, and the schema
// checked and brought up to date.
DbResult<Connection> open_writer_connection(const std::string& path, const WriterOptions& options,
                                            WalCheckpointer& checkpointer) {
  Connection conn = TRY(Connection::open(path));
  // A file of a newer release is refused before anything of it changes: the
  // journal-mode switch below would already rewrite its header.
  if (options.run_migrations) TRY_VOID(check_schema_version_known(conn));
  TRY_VOID(apply_connection_pragmas(conn, options.full_sync ? Durability::Full : Durability::Normal));
  keep_wal_bounded(conn, checkpointer);
  if (options.run_migrations) {
    TRY_VOID(run_migrations(conn));
    TRY_VOID(create_path_indexes(conn));
  }
  return conn;
}

// SQLite opens a file it may not write read-only, and the connection stays
// so after the file is made writable again. Before each job the writer looks
// whether that has happened and then opens the file afresh, so sales go
// through again without a restart. A file whose status has not changed since
// the last attempt is not tried again.
class ReadOnlyRecovery {
 public:
  void before_job(Connection& conn, const std::string& path, const WriterOptions& options,
                  WalCheckpointer& checkpointer) {
    if (sqlite3_db_readonly(conn.raw(), "main") != 1) return;
    const char* file = sqlite3_db_filename(conn.raw(), "main");
    if (file == nullptr || *file == '\0') return;
    struct stat st {};
    if (::stat(file, &st) != 0) return;
    if (tried_ && st.st_ctim.tv_sec == tried_ctime_.tv_sec && st.st_ctim.tv_nsec == tried_ctime_.tv_nsec) return;
    if (!database_file_writable(file)) return;
    tried_ = true;
    tried_ctime_ = st.st_ctim;
    make_side_files_owner_writable(file);
    auto fresh = open_writer_connection(path, options, checkpointer);
    if (!fresh) {
      writer_log()->warn("database is writable again but could not be reopened: {}", fresh.error().debug());
      return;
    }
    if (sqlite3_db_readonly(fresh->raw(), "main") == 1) return;
    conn = std::move(*fresh);
    tried_ = false;
    writer_log()->info("database is writable again; the writer reopened it");
  }

 private:
  bool tried_ = false;
  struct timespec tried_ctime_ {};
};

void writer_thread_main(std::string path, WriterOptions options, std::shared_ptr<WriterQueue> queue,
                        std::promise<DbResult<void>> started) {
  platform::set_thread_name("pelvaro-db-writer");
  // Declared before the connection, whose commits it hears, and stopped
  // before that closes.
  WalCheckpointer checkpointer(path, options.full_sync ? Durability::Full : Durability::Normal, queue);
  auto opened = open_writer_connection(path, options, checkpointer);
  if (!opened) {
    queue->close_receiver();
    started.set_value(std::unexpected(std::move(opened).error()));
    return;
  }
  Connection conn = std::move(*opened);

  ReadOnlyRecovery recovery;
  // One job on the connection, on this thread or on a sender's that runs
  // its own jobs: the queue lets one job run at a time.
  auto run = [&](WriterJob& job) {
    recovery.before_job(conn, path, options, checkpointer);
    try {
      job(conn);
    } catch (const std::exception& e) {
      writer_log()->error("writer job failed: {}", e.what());
    } catch (...) {
      writer_log()->error("writer job failed");
    }
    if (conn.in_transaction()) (void)conn.exec("ROLLBACK");
  };
  queue->serve_with([&run](WriterJob& job) { run(job); });
  started.set_value({});
  while (auto job = queue->pop()) {
    run(*job);
    queue->finished();
  }
  queue->close_receiver();
  checkpointer.stop();
  conn.close();
}

}  // namespace

WriterThread::~WriterThread() {
  if (thread_.joinable()) thread_.detach();
}

void WriterThread::join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

DbResult<WriterStart> start_db_writer(const std::string& path, WriterOptions options) {
  auto queue = std::make_shared<WriterQueue>(options.queue_capacity);
  WriterSender sender(queue);
  std::promise<DbResult<void>> started;
  std::future<DbResult<void>> signal = started.get_future();
  std::thread thread;
  try {
    thread = std::thread(writer_thread_main, path, options, queue, std::move(started));
  } catch (const std::system_error& e) {
    return std::unexpected(DbError::internal(fmt::format("Writer thread başlatılamadı: {}", e.what())));
  }
  auto handle = std::make_shared<WriterThread>(std::move(thread));
  DbResult<void> result;
  try {
    result = signal.get();
  } catch (const std::future_error& e) {
    return std::unexpected(DbError::internal(fmt::format("Writer başlangıç sinyali alınamadı: {}", e.what())));
  }
  if (!result) {
    handle->join();
    return std::unexpected(std::move(result).error());
  }
  return WriterStart{std::move(sender), std::move(handle)};
}

}  // namespace pelvaro::db
