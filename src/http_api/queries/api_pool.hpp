#pragma once
// The local API's reads on the shared read pool. While the API holds a
// connection it is switched to query_only, so nothing a request reaches can
// change the database; the switch is undone before the connection goes back.
#include <optional>
#include <type_traits>
#include <utility>

#include "db/db_state.hpp"
#include "db/try.hpp"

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
[[nodiscard]] inline db::DbResult<ApiConnection> api_read_connection(const db::DbState& db) {
  auto conn = TRY(db.read());
  TRY_VOID(conn.get().exec("PRAGMA query_only = ON"));
  return ApiConnection(std::move(conn));
}

// Runs read(conn) on a read-only lease; the lease goes back on every path.
template <class F>
[[nodiscard]] auto api_pooled(const db::DbState& db, F&& read) -> std::invoke_result_t<F&, db::Connection&> {
  auto conn = TRY(api_read_connection(db));
  return read(conn.get());
}

}  // namespace pelvaro::http_api
