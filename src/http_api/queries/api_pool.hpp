#pragma once
// The local API's reads on the shared read pool. While the API holds a
// connection it is switched to query_only, so nothing a request reaches can
// change the database; the switch is undone before the connection goes back.
#include <optional>
#include <type_traits>
#include <utility>

#include "db/db_state.hpp"

namespace pelvaro::http_api {

class ApiConnection {
 public:
  explicit ApiConnection(db::PooledConnection conn) : conn_(std::move(conn)) {}
  ApiConnection(ApiConnection&& other) noexcept : conn_(std::move(other.conn_)) { other.conn_.reset(); }
  ApiConnection& operator=(ApiConnection&&) = delete;
  ~ApiConnection() {
    if (conn_) (void)conn_->get().exec("PRAGMA query_only = OFF");
  }
  db::Connection& get() { return conn_->get(); }
  db::Connection* operator->() { return &conn_->get(); }

 private:
  std::optional<db::PooledConnection> conn_;
};

// A read-only lease, waiting up to the pool's time-out (DbError::Pool).
inline db::DbResult<ApiConnection> api_read_connection(const db::DbState& db) {
  auto conn = db.read();
  if (!conn) return std::unexpected(std::move(conn).error());
  if (auto r = conn->get().exec("PRAGMA query_only = ON"); !r) return std::unexpected(std::move(r).error());
  return ApiConnection(std::move(*conn));
}

// Runs read(conn) on a read-only lease; the lease goes back on every path.
template <class F>
auto api_pooled(const db::DbState& db, F&& read) -> std::invoke_result_t<F&, db::Connection&> {
  auto conn = api_read_connection(db);
  if (!conn) return std::unexpected(std::move(conn).error());
  return read(conn->get());
}

}  // namespace pelvaro::http_api
