#pragma once
// The shared database handle: the read pool and the sending side of the
// writer queue. Cheap to copy, safe from any thread.
#include <atomic>
#include <memory>

#include "db/read_pool.hpp"
#include "db/writer.hpp"

namespace pelvaro::db {

struct DbState {
  std::shared_ptr<ReadPool> pool;
  WriterSender writer;
  // Set while a refresh of the product search keys is on its way to the
  // writer (refresh_product_search_keys_later): one for the database,
  // whichever reader asked.
  std::shared_ptr<std::atomic<bool>> refreshing_search_keys = std::make_shared<std::atomic<bool>>(false);

  // Runs body(conn) as a writer job and awaits its result.
  template <class F>
  [[nodiscard]] auto write(F body) const {
    return submit_writer_job(writer, std::move(body));
  }
  // Leases a read connection (up to the pool's time-out).
  [[nodiscard]] DbResult<PooledConnection> read() const { return pool->lease(); }
};

}  // namespace pelvaro::db
