#include "db/writer.hpp"

#include <fmt/format.h>

#include <future>

#include "db/migrations.hpp"
#include "db/path_indexes.hpp"
#include "db/pragmas.hpp"
#include "db/stock_totals.hpp"
#include "platform/log.hpp"
#include "platform/thread_name.hpp"

namespace pelvaro::db {
namespace {

void writer_thread_main(std::string path, WriterOptions options, std::shared_ptr<WriterQueue> queue,
                        std::promise<DbResult<void>> started) {
  platform::set_thread_name("pelvaro-db-writer");
  auto opened = Connection::open(path);
  if (!opened) {
    queue->close_receiver();
    started.set_value(std::unexpected(std::move(opened).error()));
    return;
  }
  Connection conn = std::move(*opened);
  // A file of a newer release is refused before anything of it changes: the
  // journal-mode switch below would already rewrite its header.
  if (options.run_migrations) {
    if (auto r = check_schema_version_known(conn); !r) {
      conn.close();
      queue->close_receiver();
      started.set_value(std::unexpected(std::move(r).error()));
      return;
    }
  }
  if (auto r = apply_connection_pragmas(conn, options.full_sync ? Durability::Full : Durability::Normal); !r) {
    queue->close_receiver();
    started.set_value(std::unexpected(std::move(r).error()));
    return;
  }
  if (options.run_migrations) {
    if (auto r = run_migrations(conn); !r) {
      queue->close_receiver();
      started.set_value(std::unexpected(std::move(r).error()));
      return;
    }
    if (auto r = create_path_indexes(conn); !r) {
      queue->close_receiver();
      started.set_value(std::unexpected(std::move(r).error()));
      return;
    }
    if (auto r = keep_stock_totals(conn); !r) {
      queue->close_receiver();
      started.set_value(std::unexpected(std::move(r).error()));
      return;
    }
  }
  started.set_value({});

  auto log = platform::logger("pelvaro_pos::db::writer");
  while (auto job = queue->pop()) {
    try {
      (*job)(conn);
    } catch (const std::exception& e) {
      log->error("writer job failed: {}", e.what());
    } catch (...) {
      log->error("writer job failed");
    }
    if (conn.in_transaction()) (void)conn.exec("ROLLBACK");
  }
  queue->close_receiver();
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
