#include "db/transaction.hpp"
#include "db/try.hpp"

namespace pelvaro::db {

namespace {

// Transaction and savepoint statements come from the statement cache: a
// bulk job opens a savepoint for every row.
[[nodiscard]] DbResult<void> run_cached(Connection& conn, std::string_view sql) {
  auto stmt = TRY(conn.prepare_cached(sql));
  return stmt.run();
}

}  // namespace

DbResult<Transaction> Transaction::begin(Connection& conn) {
  TRY_VOID(run_cached(conn, "BEGIN IMMEDIATE"));
  return Transaction(&conn);
}

DbResult<Transaction> Transaction::begin_read(Connection& conn) {
  TRY_VOID(run_cached(conn, "BEGIN DEFERRED"));
  return Transaction(&conn);
}

DbResult<void> Transaction::commit() {
  if (!conn_) return std::unexpected(DbError::internal("işlem zaten kapandı"));
  auto stmt = conn_->prepare_cached("COMMIT");
  DbResult<void> result = stmt ? stmt->run() : std::unexpected(std::move(stmt).error());
  if (!result) {
    rollback();
    return result;
  }
  conn_ = nullptr;
  return {};
}

void Transaction::rollback() {
  if (!conn_) return;
  if (conn_->in_transaction()) {
    if (auto stmt = conn_->prepare_cached("ROLLBACK")) (void)stmt->run();
  }
  conn_ = nullptr;
}

DbResult<Savepoint> Savepoint::begin(Connection& conn, std::string name) {
  TRY_VOID(run_cached(conn, "SAVEPOINT " + name));
  return Savepoint(&conn, std::move(name));
}

DbResult<void> Savepoint::release() {
  if (!conn_) return {};
  auto r = run_cached(*conn_, "RELEASE " + name_);
  if (!r) {
    rollback();
    return r;
  }
  conn_ = nullptr;
  return {};
}

void Savepoint::rollback() {
  if (!conn_) return;
  // After some errors SQLite has already rolled the whole transaction back;
  // then there is no savepoint left to go back to.
  if (conn_->in_transaction()) {
    (void)run_cached(*conn_, "ROLLBACK TO " + name_);
    (void)run_cached(*conn_, "RELEASE " + name_);
  }
  conn_ = nullptr;
}

}  // namespace pelvaro::db
