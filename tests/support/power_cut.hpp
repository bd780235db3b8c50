#pragma once
// The files a power cut can leave: the log of every write, sync, truncation
// and removal of a database and its -wal and -shm files that the recorder
// (tests/db/power_loss_recorder.c, preloaded into a child) appends, read
// back and replayed onto copies of the files.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelvaro::test {

using Bytes = std::string;

enum IoOp : std::uint8_t { kWrite = 1, kSync = 2, kTruncate = 3, kUnlink = 4, kAck = 5 };
enum IoKind : std::uint8_t { kDb = 0, kWal = 1, kShm = 2 };

// One logged step; an acknowledgement (kAck, appended by the test) carries
// its record's number in `offset`.
struct LoggedOp {
  IoOp op;
  IoKind kind;
  std::int64_t offset;
  Bytes data;
};

// Bytes of a disk sector: a torn write keeps whole sectors.
inline constexpr std::int64_t kSector = 512;

// Appends the acknowledgement of record `record` to the log.
void append_ack(const std::string& log, std::int64_t record);

// The log's steps in order, those of the -shm file left out (the first
// connection after a restart rebuilds it from the -wal).
std::vector<LoggedOp> read_io_log(const std::string& log);

// A write or a truncation applied to a file's content (created when absent).
void apply_op(std::optional<Bytes>& file, const LoggedOp& op);

// The first half of a write's sectors (at least one), as a torn write leaves it.
LoggedOp torn(const LoggedOp& op);

// The database and its -wal as a power cut leaves them; none: no such file.
struct Files {
  std::optional<Bytes> db;
  std::optional<Bytes> wal;
  std::optional<Bytes>& of(IoKind k) { return k == kDb ? db : wal; }
};

// The files written as `db_path` and `db_path`-wal (each only when present).
void write_files(const Files& f, const std::string& db_path);

// A file's whole content.
Bytes read_file_bytes(const std::string& path);

}  // namespace pelvaro::test
