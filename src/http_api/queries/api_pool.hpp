#pragma once
// The local API's reads. The API has connections of its own on the database
// file, at most two at once, so however heavy its requests are the program's
// read pool (the till's) never waits on it. A request waits a few seconds
// for one of them, a second from its arrival, and each statement may run a
// few seconds; past either limit the request fails with the busy error (503).
// A connection goes back with no statement left open, so it holds no read
// transaction (and no part of the WAL) between requests. Connections are
// query_only, so nothing a request reaches can change the database. A
// database that lives only in memory cannot be opened twice: there the API
// leases from the shared pool instead, still at most two at once.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "db/db_state.hpp"
#include "db/try.hpp"
#include "queries/count_memo.hpp"

namespace pelvaro::http_api {

struct ApiReadOptions {
  std::size_t max_connections = 2;
  std::chrono::milliseconds connection_wait{1'000};  // from the request's arrival
  std::chrono::milliseconds statement_limit{5'000};
};

using queries::CountMemo;

// While it lives, leases on this thread count their wait for a connection
// from `arrived` (the request's arrival) instead of from the lease; a zero
// time point changes nothing.
class RequestArrival {
 public:
  explicit RequestArrival(std::chrono::steady_clock::time_point arrived);
  ~RequestArrival();
  RequestArrival(const RequestArrival&) = delete;
  RequestArrival& operator=(const RequestArrival&) = delete;

 private:
  std::optional<std::chrono::steady_clock::time_point> previous_;
};

class ApiReads;

// One connection held by a request; goes back when dropped.
class ApiConnection {
 public:
  ApiConnection(ApiConnection&& other) noexcept;
  ApiConnection& operator=(ApiConnection&&) = delete;
  ~ApiConnection();

  db::Connection& get() { return *conn_; }
  db::Connection* operator->() { return conn_; }
  // The totals of this connection; none on a shared pool's connection.
  CountMemo* memo() { return memo_; }
  // A statement was stopped by the time limit or by the server's stop.
  bool interrupted() const;

  struct Slot;
  struct Watch;

 private:
  friend class ApiReads;
  ApiConnection(ApiReads* owner, Slot* slot, std::optional<db::PooledConnection> pooled, db::Connection* conn,
                CountMemo* memo);
  ApiReads* owner_ = nullptr;
  Slot* slot_ = nullptr;                     // an own connection
  std::optional<db::PooledConnection> pooled_;  // or one of the shared pool
  db::Connection* conn_ = nullptr;
  CountMemo* memo_ = nullptr;
  std::unique_ptr<Watch> watch_;  // read by the progress handler: a stable address
};

class ApiReads {
 public:
  // Own connections on `path`; a memory path leases from db's pool instead.
  ApiReads(db::DbState db, std::string path, ApiReadOptions options = {});
  ~ApiReads();
  ApiReads(const ApiReads&) = delete;
  ApiReads& operator=(const ApiReads&) = delete;

  // Waits up to the connection wait (from the request's arrival, see
  // RequestArrival); the busy error past it.
  [[nodiscard]] db::DbResult<ApiConnection> lease();
  // Interrupts running statements and refuses every further lease.
  void stop();
  // How many connections requests hold now.
  [[nodiscard]] std::size_t leased();

  const db::DbState& db() const { return db_; }

  // Has the writer bring the search keys of changed products up to date, a
  // few thousand at a time, without waiting for it; one such job at a time.
  void refresh_search_keys_later();

 private:
  friend class ApiConnection;
  void give_back(ApiConnection& lease);

  db::DbState db_;
  std::string path_;
  bool own_ = false;
  ApiReadOptions options_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<ApiConnection::Slot>> slots_;  // own connections, opened on demand
  std::size_t out_ = 0;
  std::atomic<bool> stopping_{false};
  // Emptying a WAL past its bound (see lease()).
  bool draining_ = false;
  std::chrono::steady_clock::time_point drain_ends_{};
  std::chrono::steady_clock::time_point next_wal_look_{};
};

// The error of a request that found the API busy or ran past its time.
db::DbError api_busy_error(bool statement_too_long);
// Is this the busy error (answered 503, not 500)?
bool is_api_busy(const db::DbError& error);

// Runs read(conn) on a lease; the lease goes back on every path. A statement
// stopped by the limit makes the whole request the busy error, also where
// the read itself would have turned the failure into a fallback.
template <class F>
[[nodiscard]] auto api_pooled(ApiReads& reads, F&& read) -> std::invoke_result_t<F&, db::Connection&> {
  auto conn = TRY(reads.lease());
  auto out = read(conn.get());
  if (conn.interrupted()) return std::unexpected(api_busy_error(true));
  return out;
}

// The same with the whole lease, for reads that use its memo.
template <class F>
[[nodiscard]] auto api_pooled_lease(ApiReads& reads, F&& read) -> std::invoke_result_t<F&, ApiConnection&> {
  auto conn = TRY(reads.lease());
  auto out = read(conn);
  if (conn.interrupted()) return std::unexpected(api_busy_error(true));
  return out;
}

}  // namespace pelvaro::http_api
