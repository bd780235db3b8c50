#pragma once
// The single writer thread: it owns the only read-write connection and runs
// WriterJobs one after another in queue order.
#include <memory>
#include <string>
#include <thread>
#include <type_traits>

#include "db/connection.hpp"
#include "db/one_shot.hpp"
#include "db/writer_queue.hpp"

namespace pelvaro::db {

struct WriterOptions {
  std::size_t queue_capacity = kWriterQueueCapacity;
  // The writer flushes every commit: an acknowledged sale survives a power cut.
  bool full_sync = true;
  bool run_migrations = true;
};

// The thread itself; joined only on an orderly shutdown (every sender gone).
class WriterThread {
 public:
  explicit WriterThread(std::thread t) : thread_(std::move(t)) {}
  ~WriterThread();
  void join();

 private:
  std::thread thread_;
};

struct WriterStart {
  WriterSender sender;
  std::shared_ptr<WriterThread> thread;
};

// Opens the file, applies the connection settings, migrates, and returns once
// the writer is ready (or with the error that stopped it).
[[nodiscard]] DbResult<WriterStart> start_db_writer(const std::string& path, WriterOptions options = {});

inline constexpr const char* kChannelClosed = "channel closed";

// Runs body(conn) on the writer and awaits its result (on the calling
// thread, when it runs its own writer jobs and the writer is idle). The
// body returns DbResult<T>. A body that throws is answered DbError::Internal and its open
// transaction is rolled back; the writer goes on.
template <class F>
[[nodiscard]] auto submit_writer_job(const WriterSender& writer, F body)
    -> std::invoke_result_t<F&, Connection&> {
  using Result = std::invoke_result_t<F&, Connection&>;
  auto [reply, answer] = one_shot<Result>();
  WriterJob job = [body = std::move(body), reply = std::move(reply)](Connection& conn) mutable {
    Result result = [&]() -> Result {
      try {
        return body(conn);
      } catch (const std::exception& e) {
        return std::unexpected(DbError::internal(std::string("Beklenmeyen hata: ") + e.what()));
      } catch (...) {
        return std::unexpected(DbError::internal("Beklenmeyen hata"));
      }
    }();
    // Whatever the body did, the connection leaves the job outside a transaction.
    if (conn.in_transaction()) (void)conn.exec("ROLLBACK");
    reply.set(std::move(result));
  };
  // A caller that runs its own jobs takes an idle writer's connection
  // itself; any other job is queued and its answer awaited.
  if (!writer.run_here(job) && !writer.send(std::move(job))) {
    return std::unexpected(DbError::channel(std::string("Writer görev kuyruğuna eklenemedi: ") + kChannelClosed));
  }
  // A job dropped unrun (the writer stopped) answers none.
  if (auto result = answer.wait()) return std::move(*result);
  return std::unexpected(DbError::channel(std::string("Writer actor yanıt kanalı kapandı: ") + kChannelClosed));
}

}  // namespace pelvaro::db
