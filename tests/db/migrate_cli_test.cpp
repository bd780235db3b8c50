/*
 * Runs the program as a command against database files in a temporary directory and judges it by
 * exit code, error text, file modes and content. A test brings a file to a known state, records
 * its dump or its raw bytes, runs a command through run_cli and compares afterwards. Connections
 * that the tests open themselves sit in inner blocks wherever a command or a byte read follows, so
 * that they are closed by then.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "db/schema_inspect.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro::test {
namespace {
namespace fs = std::filesystem;

// The mask keeps the nine permission bits; set-id and sticky bits stay out of the comparisons.
fs::perms mode_of(const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; }

std::string file_bytes(const fs::path& p) {
  // Binary mode keeps every byte as stored; a file that cannot be opened reads as an empty string.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(MigrateCli, CreatesAPrivateFileAndLeavesItAloneTheSecondTime) {
  TempDir dir;
  const fs::path file = dir.path() / "a" / "b" / "x.db";

  auto first = run_cli(file.string(), {"migrate"});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(mode_of(dir.path() / "a"), fs::perms::owner_all);
  EXPECT_EQ(mode_of(dir.path() / "a" / "b"), fs::perms::owner_all);
  EXPECT_EQ(mode_of(file), fs::perms::owner_read | fs::perms::owner_write);

  std::string before_dump;
  {
    db::Connection conn = open_configured(file.string());
    EXPECT_EQ(scalar_int(conn, "PRAGMA user_version"), 24);
    EXPECT_EQ(scalar(conn, "PRAGMA journal_mode"), "wal");
    // And the kept counts and in-stock marks (3 tables, 2 more for a
    // batch's hold, 1 for the stock updates' edits) and search keys (2
    // tables, 2 trigram indexes of 5 tables each) of the open.
    EXPECT_EQ(table_names(conn).size(), 41u + 18u);
    before_dump = dump(conn);
  }
  // In WAL mode fresh pages can sit in the -wal file until the last connection closes, so the main
  // file is read only after the block above has ended.
  const std::string before_bytes = file_bytes(file);

  auto second = run_cli(file.string(), {"migrate"});
  ASSERT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(file_bytes(file), before_bytes);
  EXPECT_EQ(mode_of(file), fs::perms::owner_read | fs::perms::owner_write);
  db::Connection conn = open_configured(file.string());
  EXPECT_EQ(dump(conn), before_dump);
}

TEST(MigrateCli, RefusesAFileFromANewerRelease) {
  TempDir dir;
  const std::string file = dir.file("x.db");
  ASSERT_EQ(run_cli(file, {"migrate"}).exit_code, 0);
  std::string before;
  {
    db::Connection conn = open_configured(file);
    // One above the 24 that migrate has just written.
    ASSERT_TRUE(conn.exec("PRAGMA user_version = 25"));
    before = dump(conn);
  }
  auto r = run_cli(file, {"migrate"});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_NE(r.err.find("Pelvaro SQLite veritabanı motoru başlatılamadı"), std::string::npos) << r.err;
  db::Connection conn = open_configured(file);
  EXPECT_EQ(scalar_int(conn, "PRAGMA user_version"), 25);
  EXPECT_EQ(dump(conn), before);
}

// The refusal comes before the program changes anything: a file of a newer
// release that still uses a rollback journal keeps every byte, and no
// write-ahead log appears beside it.
TEST(MigrateCli, LeavesTheBytesOfANewerFileAsTheyWere) {
  TempDir dir;
  const std::string file = dir.file("newer.db");
  {
    // A plain open leaves SQLite's default journal mode in place, which the check below confirms.
    auto conn = db::Connection::open(file);
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->exec("CREATE TABLE later_release (x); INSERT INTO later_release VALUES (1);"
                           "PRAGMA user_version = 25;"));
    EXPECT_EQ(scalar(*conn, "PRAGMA journal_mode"), "delete");
  }
  const std::string before = file_bytes(file);
  // Both commands meet the same file in turn, each compared with the bytes from before the first.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"migrate"}, std::vector<std::string>{"serve", "--seconds", "1"}}) {
    SCOPED_TRACE(args[0]);
    auto r = run_cli(file, args);
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_NE(r.err.find("şema sürümü 25"), std::string::npos) << r.err;
    EXPECT_EQ(file_bytes(file), before);
    EXPECT_FALSE(fs::exists(file + "-wal"));
    EXPECT_FALSE(fs::exists(file + "-shm"));
  }
}

}  // namespace
}  // namespace pelvaro::test
