#pragma once
// The read pool: at most 4 connections on the database file, two kept idle,
// each tested before it is handed out, retired after 30 minutes or, above the
// idle minimum, after 10 idle minutes.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "db/connection.hpp"

namespace pelvaro::db {

struct PoolOptions {
  std::size_t max_size = 4;
  std::size_t min_idle = 2;
  std::chrono::milliseconds connection_timeout{30'000};
  std::chrono::seconds max_lifetime{1800};
  std::chrono::seconds idle_timeout{600};
  std::chrono::milliseconds reaper_interval{30'000};
  // For a one-shot call, which reads each page about once: each connection
  // keeps a 2 MB page cache instead of 64 MB and sorts in a temporary file
  // instead of memory, which would only hold a long listing's pages and rows
  // beside its answer.
  bool small_caches = false;
};

class ReadPool;

// A leased connection; goes back to the pool when dropped.
class PooledConnection {
 public:
  PooledConnection(PooledConnection&& other) noexcept = default;
  PooledConnection& operator=(PooledConnection&&) = delete;
  PooledConnection(const PooledConnection&) = delete;
  ~PooledConnection();

  Connection& operator*() { return *conn_; }
  Connection* operator->() { return conn_.get(); }
  Connection& get() { return *conn_; }

 private:
  friend class ReadPool;
  PooledConnection(std::shared_ptr<ReadPool> pool, std::unique_ptr<Connection> conn,
                   std::chrono::steady_clock::time_point created)
      : pool_(std::move(pool)), conn_(std::move(conn)), created_(created) {}
  std::shared_ptr<ReadPool> pool_;
  std::unique_ptr<Connection> conn_;
  std::chrono::steady_clock::time_point created_;
};

class ReadPool : public std::enable_shared_from_this<ReadPool> {
 public:
  // Returns once min_idle connections are open, or with DbError::Pool after
  // the connection time-out (with min_idle 0 at once: connections are opened
  // by the leases that need them).
  [[nodiscard]] static DbResult<std::shared_ptr<ReadPool>> open(std::string path, PoolOptions options = {});
  ~ReadPool();

  // Waits up to the connection time-out for a free connection.
  [[nodiscard]] DbResult<PooledConnection> lease();

  std::size_t max_size() const { return options_.max_size; }
  std::size_t idle_count() const;
  std::size_t open_count() const;
  // Stops the maintenance thread; leases already out stay usable.
  void shutdown();

 private:
  friend class PooledConnection;
  struct Idle {
    std::unique_ptr<Connection> conn;
    std::chrono::steady_clock::time_point created;
    std::chrono::steady_clock::time_point idle_since;
  };

  ReadPool(std::string path, PoolOptions options) : path_(std::move(path)), options_(options) {}
  [[nodiscard]] DbResult<std::unique_ptr<Connection>> open_connection();
  void give_back(std::unique_ptr<Connection> conn, std::chrono::steady_clock::time_point created);
  void maintenance_loop();
  // Starts the maintenance thread unless it runs or the pool stops (mu_ held).
  void start_maintenance_locked();
  void reap_locked(std::vector<std::unique_ptr<Connection>>& closing);

  std::string path_;
  PoolOptions options_;
  mutable std::mutex mu_;
  std::condition_variable cv_;           // leases waiting for a connection
  std::condition_variable maintenance_cv_;  // the maintenance thread's timer and stop
  std::vector<Idle> idle_;
  std::size_t open_ = 0;      // idle + leased + being opened
  std::optional<std::string> last_error_;
  bool stopping_ = false;
  std::thread maintenance_;
};

}  // namespace pelvaro::db
