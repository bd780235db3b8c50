/*
 * Reads a log of file operations back into steps and replays them onto in-memory copies of a
 * database and its -wal, to rebuild what a crash leaves on disk. The log is a run of fixed-size
 * headers, a write's bytes following its own. Acknowledgements go into the same log, so their
 * place tells which steps came before them. Steps pass through apply_op, whole or cut by torn, and
 * write_files stores the result.
 */
#include "support/power_cut.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace pelvaro::test {
namespace {

struct Header {
  std::uint32_t magic;
  std::uint8_t op;
  std::uint8_t kind;
  std::uint16_t pad;
  std::int64_t offset;
  std::int64_t length;
};
static_assert(sizeof(Header) == 24);
constexpr std::uint32_t kMagic = 0x31524c50u;

}  // namespace

void append_ack(const std::string& log, std::int64_t record) {
  std::ofstream out(log, std::ios::binary | std::ios::app);
  const Header h{kMagic, kAck, 0, 0, record, 0};
  out.write(reinterpret_cast<const char*>(&h), sizeof h);
}

std::vector<LoggedOp> read_io_log(const std::string& log) {
  std::ifstream in(log, std::ios::binary);
  std::vector<LoggedOp> ops;
  Header h{};
  while (in.read(reinterpret_cast<char*>(&h), sizeof h)) {
    EXPECT_EQ(h.magic, kMagic);
    if (h.magic != kMagic) break;
    LoggedOp op{static_cast<IoOp>(h.op), static_cast<IoKind>(h.kind), h.offset, {}};
    if (h.op == kWrite) {
      op.data.resize(static_cast<std::size_t>(h.length));
      in.read(op.data.data(), h.length);
    }
    // A -shm step is dropped here, after its bytes were read, because the next header starts right
    // behind them.
    if (op.kind != kShm) ops.push_back(std::move(op));
  }
  return ops;
}

void apply_op(std::optional<Bytes>& file, const LoggedOp& op) {
  if (!file) file.emplace();
  if (op.op == kTruncate) {
    file->resize(static_cast<std::size_t>(op.offset));
    return;
  }
  const auto end = static_cast<std::size_t>(op.offset) + op.data.size();
  if (file->size() < end) file->resize(end);
  std::memcpy(file->data() + op.offset, op.data.data(), op.data.size());
}

LoggedOp torn(const LoggedOp& op) {
  LoggedOp t = op;
  const std::int64_t first_boundary = (op.offset / kSector + 1) * kSector;
  const std::int64_t sectors = (static_cast<std::int64_t>(op.data.size()) + kSector - 1) / kSector;
  // Cuts at a sector boundary of the file, not of the write: 4096 bytes at offset 24 are 8
  // sectors, so 488 + 3 * 512 = 2024 stay, ending at 2048. A write of one sector or less gives 0
  // or less here and takes the next line.
  std::int64_t keep = std::min<std::int64_t>(first_boundary - op.offset + (sectors / 2 - 1) * kSector,
                                             static_cast<std::int64_t>(op.data.size()));
  if (keep <= 0) keep = std::min<std::int64_t>(first_boundary - op.offset, static_cast<std::int64_t>(op.data.size()));
  t.data.resize(static_cast<std::size_t>(keep));
  return t;
}

void write_files(const Files& f, const std::string& db_path) {
  for (const auto& [file, content] : {std::pair{db_path, &f.db}, std::pair{db_path + "-wal", &f.wal}}) {
    if (!*content) continue;
    std::ofstream o(file, std::ios::binary);
    o.write((*content)->data(), static_cast<std::streamsize>((*content)->size()));
  }
}

Bytes read_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace pelvaro::test
