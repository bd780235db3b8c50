#include "http_api/queries/api_pool.hpp"

#include <sqlite3.h>

#include "db/database.hpp"
#include "db/mapped_reads.hpp"
#include "db/path_indexes.hpp"
#include "db/pragmas.hpp"
#include "db/search_functions.hpp"
#include "db/wal_bound.hpp"

namespace pelvaro::http_api {

namespace {

constexpr std::string_view kBusyWaitText = "Yerel API şu anda meşgul; lütfen biraz sonra yeniden deneyin.";
constexpr std::string_view kTooLongText =
    "Sorgu izin verilen süreyi aştı ve durduruldu; lütfen aramayı daraltıp yeniden deneyin.";
// Marks the busy error apart from every error SQLite itself reports.
constexpr int kBusyCode = SQLITE_INTERRUPT | (0x50 << 8);
// A request that read many pages (a text search through the trigram indexes
// reads thousands) leaves them in its connection's page cache. SQLite empties
// that cache page by page at the connection's first read after any other
// connection's write, so the next request on it, whatever it asks, would pay
// for this one's pages: past this size they are given back at the end of the
// request that read them. A page of the product list leaves about 1 MiB.
constexpr int kKeptPageCacheBytes = 4 << 20;
// How often a lease looks at the WAL's size, and how long new reads wait at
// most for running ones to end so that it can be emptied.
constexpr std::chrono::milliseconds kWalLookEvery{100};
constexpr std::chrono::milliseconds kWalDrainAtMost{200};

}  // namespace

namespace {
thread_local std::optional<std::chrono::steady_clock::time_point> t_arrived;
}  // namespace

RequestArrival::RequestArrival(std::chrono::steady_clock::time_point arrived) : previous_(t_arrived) {
  if (arrived != std::chrono::steady_clock::time_point{}) t_arrived = arrived;
}

RequestArrival::~RequestArrival() { t_arrived = previous_; }

db::DbError api_busy_error(bool statement_too_long) {
  return db::DbError::sqlite(std::string(statement_too_long ? kTooLongText : kBusyWaitText), kBusyCode);
}

bool is_api_busy(const db::DbError& error) {
  return error.kind == db::DbErrorKind::Sqlite && error.sqlite_code == kBusyCode;
}

struct ApiConnection::Slot {
  db::Connection conn;
  CountMemo memo;
  bool out = false;
};

struct ApiConnection::Watch {
  std::chrono::steady_clock::time_point deadline;
  const std::atomic<bool>* stopping = nullptr;
  bool fired = false;
};

namespace {

int watch_progress(void* raw) {
  auto* watch = static_cast<ApiConnection::Watch*>(raw);
  if (watch->stopping->load(std::memory_order_relaxed) || std::chrono::steady_clock::now() >= watch->deadline) {
    watch->fired = true;
    return 1;
  }
  return 0;
}

}  // namespace

ApiConnection::ApiConnection(ApiReads* owner, Slot* slot, std::optional<db::PooledConnection> pooled,
                             db::Connection* conn, CountMemo* memo)
    : owner_(owner), slot_(slot), pooled_(std::move(pooled)), conn_(conn), memo_(memo), watch_(new Watch) {
  watch_->deadline = std::chrono::steady_clock::now() + owner->options_.statement_limit;
  watch_->stopping = &owner->stopping_;
  // Every thousand virtual machine steps: cheap beside the steps themselves.
  sqlite3_progress_handler(conn_->raw(), 1000, watch_progress, watch_.get());
}

ApiConnection::ApiConnection(ApiConnection&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      slot_(std::exchange(other.slot_, nullptr)),
      pooled_(std::move(other.pooled_)),
      conn_(std::exchange(other.conn_, nullptr)),
      memo_(std::exchange(other.memo_, nullptr)),
      watch_(std::move(other.watch_)) {
  other.pooled_.reset();
}

ApiConnection::~ApiConnection() {
  if (owner_) owner_->give_back(*this);
}

bool ApiConnection::interrupted() const { return watch_ && watch_->fired; }

ApiReads::ApiReads(db::DbState db, std::string path, ApiReadOptions options)
    : db_(std::move(db)), path_(std::move(path)), own_(!db::is_memory_path(path_)), options_(options) {}

ApiReads::~ApiReads() { stop(); }

void ApiReads::stop() {
  {
    std::lock_guard lock(mu_);
    stopping_.store(true);
  }
  cv_.notify_all();
}

void ApiReads::refresh_search_keys_later() { db::refresh_product_search_keys_later(db_); }

std::size_t ApiReads::leased() {
  std::lock_guard lock(mu_);
  return out_;
}

db::DbResult<ApiConnection> ApiReads::lease() {
  const auto deadline = t_arrived.value_or(std::chrono::steady_clock::now()) + options_.connection_wait;
  std::unique_lock lock(mu_);
  // A WAL past its bound that the writer could not empty: the API's reads
  // are what keeps it, so new ones wait a moment for those running to end,
  // and the first to find none empties it.
  const auto now = std::chrono::steady_clock::now();
  if (own_ && !draining_ && now >= next_wal_look_) {
    next_wal_look_ = now + kWalLookEvery;
    if (db::wal_past_bound(path_)) {
      draining_ = true;
      drain_ends_ = now + kWalDrainAtMost;
    }
  }
  const auto may_lease = [&] {
    if (draining_ && (out_ == 0 || std::chrono::steady_clock::now() >= drain_ends_)) {
      if (out_ == 0 && !slots_.empty()) (void)db::truncate_wal_now(slots_.front()->conn);
      draining_ = false;
    }
    return stopping_.load() || (!draining_ && out_ < options_.max_connections);
  };
  bool got = may_lease();
  while (!got && std::chrono::steady_clock::now() < deadline) {
    (void)cv_.wait_until(lock, draining_ ? std::min(deadline, drain_ends_) : deadline);
    got = may_lease();
  }
  if (stopping_.load() || !got) return std::unexpected(api_busy_error(false));
  ++out_;
  if (!own_) {
    lock.unlock();
    auto pooled = db_.read();
    if (!pooled) {
      lock.lock();
      --out_;
      cv_.notify_one();
      return std::unexpected(std::move(pooled).error());
    }
    std::optional<db::PooledConnection> held(std::move(*pooled));
    db::Connection* raw = &held->get();
    auto on = raw->exec("PRAGMA query_only = ON");
    if (on) on = db::register_search_functions(*raw);
    if (!on) {
      held.reset();
      lock.lock();
      --out_;
      cv_.notify_one();
      return std::unexpected(std::move(on).error());
    }
    return ApiConnection(this, nullptr, std::move(held), raw, nullptr);
  }
  for (auto& slot : slots_) {
    if (!slot->out) {
      slot->out = true;
      return ApiConnection(this, slot.get(), std::nullopt, &slot->conn, &slot->memo);
    }
  }
  // Fewer connections open than allowed: open one (outside the lock).
  lock.unlock();
  auto opened = [&]() -> db::DbResult<db::Connection> {
    auto conn = TRY(db::Connection::open(path_, db::kDefaultOpenFlags, db::mapped_reads_vfs()));
    TRY_VOID(db::apply_connection_pragmas(conn));
    TRY_VOID(conn.exec("PRAGMA query_only = ON"));
    TRY_VOID(db::register_search_functions(conn));
    return conn;
  }();
  lock.lock();
  if (!opened) {
    --out_;
    cv_.notify_one();
    return std::unexpected(db::DbError::pool(std::move(opened).error().display()));
  }
  auto slot = std::make_unique<ApiConnection::Slot>();
  slot->conn = std::move(*opened);
  slot->out = true;
  slots_.push_back(std::move(slot));
  ApiConnection::Slot* raw = slots_.back().get();
  return ApiConnection(this, raw, std::nullopt, &raw->conn, &raw->memo);
}

void ApiReads::give_back(ApiConnection& lease) {
  if (lease.conn_) {
    sqlite3_progress_handler(lease.conn_->raw(), 0, nullptr, nullptr);
    // A statement left stepped (a cached one) would keep its read
    // transaction, and the writer could not reset the WAL past it.
    for (sqlite3_stmt* st = sqlite3_next_stmt(lease.conn_->raw(), nullptr); st != nullptr;
         st = sqlite3_next_stmt(lease.conn_->raw(), st)) {
      sqlite3_reset(st);
    }
    if (sqlite3_get_autocommit(lease.conn_->raw()) == 0) (void)lease.conn_->exec("ROLLBACK");
    int cached = 0;
    int highest = 0;
    if (sqlite3_db_status(lease.conn_->raw(), SQLITE_DBSTATUS_CACHE_USED, &cached, &highest, 0) == SQLITE_OK &&
        cached > kKeptPageCacheBytes) {
      (void)sqlite3_db_release_memory(lease.conn_->raw());
    }
  }
  if (lease.pooled_) {
    (void)lease.conn_->exec("PRAGMA query_only = OFF");
    lease.pooled_.reset();
  }
  {
    std::lock_guard lock(mu_);
    if (lease.slot_) lease.slot_->out = false;
    --out_;
  }
  cv_.notify_one();
}

}  // namespace pelvaro::http_api
