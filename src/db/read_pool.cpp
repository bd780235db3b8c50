/*
 * Keeps a bounded set of SQLite connections and lends them out: a lease takes an idle connection
 * or opens a new one, and dropping the lease hands it back through give_back. A background thread
 * retires connections that are too old or idle too long and refills the idle minimum. The idle
 * list and the open count change under mu_, while connections are opened and tested with mu_
 * released. A slot is therefore claimed by raising open_ before the unlock and given up again if
 * the opening fails.
 */
#include "db/read_pool.hpp"

#include <system_error>

#include "db/open_failure.hpp"
#include "db/pragmas.hpp"
#include "db/search_functions.hpp"
#include "platform/thread_name.hpp"
#include "db/try.hpp"

namespace pelvaro::db {

using Clock = std::chrono::steady_clock;

// A moved-from lease holds null pointers and returns nothing, so each connection goes back once.
// The lease owns a share of the pool, which keeps the pool alive until its last lease is gone,
// even if the other owners have let go.
PooledConnection::~PooledConnection() {
  if (pool_ && conn_) pool_->give_back(std::move(conn_), created_);
}

DbResult<std::shared_ptr<ReadPool>> ReadPool::open(std::string path, PoolOptions options) {
  // The constructor is private, so std::make_shared cannot reach it. The pool has to be owned by a
  // shared_ptr all the same, because lease() calls shared_from_this().
  std::shared_ptr<ReadPool> pool(new ReadPool(std::move(path), options));
  const auto deadline = Clock::now() + options.connection_timeout;
  std::optional<DbError> last;
  // The idle list can be read without mu_ here: no other thread knows the pool until the
  // maintenance thread starts below or the pool is returned. A failed attempt is retried until the
  // deadline; with min_idle 0 the loop does not run at all.
  while (pool->idle_.size() < options.min_idle && Clock::now() < deadline) {
    {
      std::lock_guard lock(pool->mu_);
      // Counted before the attempt, as in lease() and the maintenance loop, and taken back below
      // if the opening fails.
      ++pool->open_;
    }
    auto conn = pool->open_connection();
    std::lock_guard lock(pool->mu_);
    if (!conn) {
      --pool->open_;
      last = conn.error();
      // Kept so that a later lease that times out can name a cause.
      pool->last_error_ = conn.error().display();
      continue;
    }
    auto now = Clock::now();
    pool->idle_.push_back(Idle{std::move(*conn), now, now});
  }
  if (pool->idle_.size() < options.min_idle) {
    std::string text = "timed out waiting for connection";
    if (last) text += ": " + last->message;
    return std::unexpected(DbError::pool(std::move(text)));
  }
  // Without an idle minimum there is nothing to look after until a
  // connection is opened (a one-shot call that reads nothing opens none).
  if (options.min_idle > 0) {
    std::lock_guard lock(pool->mu_);
    // Started only once the idle minimum is met, so the thread does not open connections alongside
    // the loop above.
    pool->start_maintenance_locked();
  }
  return pool;
}

ReadPool::~ReadPool() { shutdown(); }

// Lets the destructor run after an explicit shutdown: the second call finds stopping_ set and
// returns. Idle connections are not closed here; they go when the pool is destroyed.
void ReadPool::shutdown() {
  {
    std::lock_guard lock(mu_);
    if (stopping_) return;
    stopping_ = true;
  }
  cv_.notify_all();
  maintenance_cv_.notify_all();
  // maintenance_ can be read without mu_, because start_maintenance_locked() assigns it under mu_
  // and does nothing once stopping_ is set. The join must also happen without mu_: the thread
  // needs that mutex to wake up and see the stop.
  if (maintenance_.joinable()) {
    if (maintenance_.get_id() == std::this_thread::get_id()) {
      maintenance_.detach();
    } else {
      maintenance_.join();
    }
  }
}

// Does file work and runs SQL, so callers release mu_ first and have already counted the
// connection in open_. Any step that fails returns its error and the half-prepared connection is
// dropped; the caller then lowers open_.
DbResult<std::unique_ptr<Connection>> ReadPool::open_connection() {
  auto conn = TRY(Connection::open(path_));
  TRY_VOID(apply_connection_pragmas(conn));
  TRY_VOID(register_search_functions(conn));
  // Has to follow apply_connection_pragmas, which sets -64000 and MEMORY; in the other order the
  // large cache would win. A negative cache_size is in KiB, so -2000 is about 2 MB.
  if (options_.small_caches) TRY_VOID(conn.exec("PRAGMA cache_size = -2000; PRAGMA temp_store = FILE"));
  // A connection opened after the start (by the lease that needed it) may
  // have made the -wal and -shm files with a read-only file's mode.
  if (path_.rfind("file:", 0) != 0) make_side_files_owner_writable(path_);
  return std::make_unique<Connection>(std::move(conn));
}

namespace {
// Runs a trivial query on the connection. A statement that cannot be prepared and a step that
// fails both count as not valid, so the error itself is dropped and lease() just moves on to
// another connection.
bool still_valid(Connection& conn) {
  auto stmt = conn.prepare_cached("SELECT 1");
  return stmt && stmt->step().value_or(false);
}
}  // namespace

// Tries three things in turn: an idle connection that passes its test, a new connection if a slot
// is free, and otherwise a wait for one of the two. With max_size 4, two idle and two leased, the
// next two calls take the idle ones and a fifth lease waits until one comes back.
DbResult<PooledConnection> ReadPool::lease() {
  const auto deadline = Clock::now() + options_.connection_timeout;
  std::unique_lock lock(mu_);
  while (true) {
    while (!idle_.empty()) {
      // Taken from the back, where give_back puts connections, so the most recently used one is
      // lent first. Those at the front stay unused and can reach the idle time-out when demand is
      // low.
      Idle item = std::move(idle_.back());
      idle_.pop_back();
      // The test runs SQL, so other leases and returns should not wait for it. The connection is
      // in no list now but still counts in open_, which keeps its slot from being given away.
      lock.unlock();
      if (still_valid(*item.conn)) {
        return PooledConnection(shared_from_this(), std::move(item.conn), item.created);
      }
      // Closed before its slot is released, so that another lease cannot open a replacement while
      // this connection still exists.
      item.conn.reset();
      lock.lock();
      --open_;
    }
    if (open_ < options_.max_size) {
      // Claims the slot while mu_ is held. Without this, two leases that both saw 3 of 4 open
      // would each open one and reach 5.
      ++open_;
      // For a pool opened with min_idle 0 this is where the maintenance thread first starts;
      // otherwise the call usually finds it running. It also retries a start that failed earlier.
      start_maintenance_locked();
      lock.unlock();
      auto conn = open_connection();
      if (conn) return PooledConnection(shared_from_this(), std::move(*conn), Clock::now());
      lock.lock();
      --open_;
      last_error_ = conn.error().message;
      cv_.notify_all();
    }
    // A wake-up only means that a connection or a slot was there at that moment. Another lease may
    // take it first, so the loop starts again from the top with the same deadline. The result is
    // false only when the deadline has passed and there is neither.
    if (cv_.wait_until(lock, deadline, [&] { return !idle_.empty() || open_ < options_.max_size; })) continue;
    std::string text = "timed out waiting for connection";
    if (last_error_) text += ": " + *last_error_;
    return std::unexpected(DbError::pool(std::move(text)));
  }
}

// Receives the original opening time, so max_lifetime counts from the opening however often the
// connection is leased, while its idle time starts afresh now.
void ReadPool::give_back(std::unique_ptr<Connection> conn, Clock::time_point created) {
  // Declared outside the locked block so that a retired connection is closed after mu_ is
  // released.
  std::unique_ptr<Connection> closing;
  {
    std::lock_guard lock(mu_);
    auto now = Clock::now();
    // A connection with a transaction still open is not reused: the next lease would inherit it
    // and, in WAL mode, could go on reading an old snapshot. Age is checked here too, since the
    // maintenance thread only sees idle connections.
    if (now - created >= options_.max_lifetime || conn->in_transaction()) {
      closing = std::move(conn);
      --open_;
    } else {
      idle_.push_back(Idle{std::move(conn), created, now});
    }
  }
  // Needed in both cases: a waiting lease can take the returned connection or, if it was retired,
  // open a new one in the freed slot.
  cv_.notify_one();
}

// Both counts are snapshots that may be outdated once returned. Their difference is the number
// leased or being opened, but two separate calls do not read it at a single moment.
std::size_t ReadPool::idle_count() const {
  std::lock_guard lock(mu_);
  return idle_.size();
}

std::size_t ReadPool::open_count() const {
  std::lock_guard lock(mu_);
  return open_;
}

// Needs mu_ held. Retired connections are moved into `closing` rather than destroyed, so the
// caller can close them after unlocking.
void ReadPool::reap_locked(std::vector<std::unique_ptr<Connection>>& closing) {
  auto now = Clock::now();
  for (auto it = idle_.begin(); it != idle_.end();) {
    bool too_old = now - it->created >= options_.max_lifetime;
    // The size is read again for each entry, so erasing stops at the minimum: with min_idle 2 and
    // three connections idle for 11 minutes, the first goes and the other two stay. Age has no
    // such floor; the maintenance loop replaces what it takes below the minimum.
    bool idle_too_long = idle_.size() > options_.min_idle && now - it->idle_since >= options_.idle_timeout;
    if (too_old || idle_too_long) {
      closing.push_back(std::move(it->conn));
      it = idle_.erase(it);
      --open_;
    } else {
      ++it;
    }
  }
}

void ReadPool::start_maintenance_locked() {
  // A joinable thread means one was already started, so a pool has at most one. Refusing after the
  // stop is what allows shutdown() to join without a new thread appearing behind it.
  if (stopping_ || maintenance_.joinable()) return;
  try {
    // The thread uses a plain pointer and owns no share of the pool, so it does not keep the pool
    // alive. The destructor joins it through shutdown() before the members it uses go away.
    maintenance_ = std::thread([this] { maintenance_loop(); });
  } catch (const std::system_error&) {
    // No thread to spare: the pool works on, its idle connections kept
    // until it closes; the next connection opened tries again.
  }
}

// Each round retires expired connections and then opens new ones until the idle minimum is back or
// max_size is reached. mu_ is held except while waiting, opening or closing.
void ReadPool::maintenance_loop() {
  platform::set_thread_name("pelvaro-db-pool");
  std::unique_lock lock(mu_);
  while (!stopping_) {
    // The predicate makes a stop set before the wait begins take effect at once and keeps a
    // spurious wake-up from starting a round early.
    maintenance_cv_.wait_for(lock, options_.reaper_interval, [&] { return stopping_; });
    if (stopping_) break;
    std::vector<std::unique_ptr<Connection>> closing;
    reap_locked(closing);
    // Keep the idle minimum available.
    while (!stopping_ && idle_.size() < options_.min_idle && open_ < options_.max_size) {
      // Reserves the slot before unlocking, as lease() does. The loop condition is tested again
      // after each opening, since leases, returns and a stop may all have happened meanwhile.
      ++open_;
      lock.unlock();
      // Uses the unlocked stretch to close the retired connections before opening their
      // replacements.
      closing.clear();
      auto conn = open_connection();
      lock.lock();
      if (!conn) {
        --open_;
        last_error_ = conn.error().message;
        // Gives up until the next round rather than retrying at once, so a database that cannot be
        // opened costs one attempt per reaper_interval. mu_ is held again here, as the code after
        // the loop expects.
        break;
      }
      auto now = Clock::now();
      idle_.push_back(Idle{std::move(*conn), now, now});
      // A lease may be waiting because every connection was out; it can take this one.
      cv_.notify_one();
    }
    // Closes what was retired in a round that opened nothing; otherwise the list is already empty.
    lock.unlock();
    closing.clear();
    lock.lock();
  }
}

}  // namespace pelvaro::db
