#pragma once
// BEGIN IMMEDIATE … COMMIT, with ROLLBACK when the scope ends without a commit
// or the commit fails. Savepoints scope best-effort steps inside one.
//
// The write lock is taken at BEGIN: while another process (a second
// pelvaro-cli, the desktop program) holds it, BEGIN waits for the busy
// timeout. A deferred transaction that reads first could not be upgraded
// once the other process had written, and would fail at once with
// "database is locked".
#include <string>
#include <utility>

#include "db/connection.hpp"

namespace pelvaro::db {

class [[nodiscard]] Transaction {
 public:
  [[nodiscard]] static DbResult<Transaction> begin(Connection& conn);
  // BEGIN DEFERRED: one read snapshot for several statements on a read
  // connection. It takes no write lock, so it never waits for a writer.
  [[nodiscard]] static DbResult<Transaction> begin_read(Connection& conn);

  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  Transaction(Transaction&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction() { rollback(); }

  // On failure the transaction is rolled back when still open and the
  // commit's error is returned.
  [[nodiscard]] DbResult<void> commit();
  void rollback();
  Connection& connection() { return *conn_; }

 private:
  explicit Transaction(Connection* conn) : conn_(conn) {}
  Connection* conn_;
};

// commit_transaction: the commit path shared by the back-office jobs.
inline DbResult<void> commit_transaction(Transaction& tx) { return tx.commit(); }

class [[nodiscard]] Savepoint {
 public:
  [[nodiscard]] static DbResult<Savepoint> begin(Connection& conn, std::string name);

  Savepoint(const Savepoint&) = delete;
  Savepoint& operator=(const Savepoint&) = delete;
  Savepoint(Savepoint&& other) noexcept
      : conn_(std::exchange(other.conn_, nullptr)), name_(std::move(other.name_)) {}
  Savepoint& operator=(Savepoint&&) = delete;
  ~Savepoint() { rollback(); }

  [[nodiscard]] DbResult<void> release();
  // ROLLBACK TO and RELEASE: the steps since begin are undone, the outer
  // transaction goes on.
  void rollback();

 private:
  Savepoint(Connection* conn, std::string name) : conn_(conn), name_(std::move(name)) {}
  Connection* conn_;
  std::string name_;
};

}  // namespace pelvaro::db
