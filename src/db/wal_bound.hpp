#pragma once
// Keeps the writer's WAL file bounded while readers come and go. After each
// commit: once the -wal file passes kWalTruncateBytes, a TRUNCATE checkpoint
// that waits a few milliseconds at most for readers to leave the WAL (then
// it empties the file; otherwise it copies what it can, as PASSIVE does, and
// the next commit tries again); below that, SQLite's own automatic PASSIVE
// checkpoint at 1 000 pages.
#include <cstdint>
#include <string>

#include "db/connection.hpp"

namespace pelvaro::db {

inline constexpr std::int64_t kWalTruncateBytes = 16 * 1024 * 1024;

// Installed on the writer's connection (it replaces SQLite's automatic
// checkpoint there); other connections keep theirs.
void keep_wal_bounded(Connection& conn);

// For readers that can pause (the local API's): the -wal file of the
// database at `path` is past kWalTruncateBytes.
bool wal_past_bound(const std::string& path);
// A TRUNCATE checkpoint on `conn` that waits for no lock, run where none of
// the caller's reads is open; true when the WAL was emptied.
bool truncate_wal_now(Connection& conn);

}  // namespace pelvaro::db
