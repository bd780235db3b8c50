#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "db/connection.hpp"
#include "db/mapped_reads.hpp"
#include "support/db_fixture.hpp"

namespace pelvaro::db {
namespace {

std::int64_t one_number(Connection& c, const char* sql) {
  auto st = c.prepare(sql);
  if (!st) return -1;
  auto has = st->step();
  return has && *has ? st->get_int64(0) : -1;
}

// A file of `rows` rows of 500 bytes each, written and checkpointed into
// the database file itself.
Connection plain_file(const std::string& path, int rows) {
  auto c = Connection::open(path);
  EXPECT_TRUE(c) << c.error().display();
  EXPECT_TRUE(c->exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                      "CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER NOT NULL, b BLOB NOT NULL);"));
  EXPECT_TRUE(c->exec("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " +
                      std::to_string(rows) + ") INSERT INTO t (id, n, b) SELECT i, i, randomblob(500) FROM k;"
                      "PRAGMA wal_checkpoint(TRUNCATE);"));
  return std::move(*c);
}

// The reads through the map see what this process's other connections and
// another process write into the file, its growth past the first map
// included, each time the page cache has been emptied by that write.
TEST(MappedReadsTest, ReadsSeeEveryWriteToTheFileFromAnyProcess) {
  ASSERT_NE(mapped_reads_vfs(), nullptr);
  test::TempDir dir;
  const std::string path = dir.file("m.db");
  Connection writer = plain_file(path, 200);
  auto reader = Connection::open(path, kDefaultOpenFlags, mapped_reads_vfs());
  ASSERT_TRUE(reader) << reader.error().display();
  ASSERT_TRUE(reader->exec("PRAGMA query_only = ON"));
  EXPECT_EQ(one_number(*reader, "SELECT sum(n) FROM t"), 200 * 201 / 2);

  // This process: rows changed and the file grown to many times its size,
  // checkpointed into the file (the reader then reads the file, not the WAL).
  ASSERT_TRUE(writer.exec("UPDATE t SET n = n + 1 WHERE id <= 100;"
                          "WITH RECURSIVE k(i) AS (SELECT 201 UNION ALL SELECT i + 1 FROM k WHERE i < 4000) "
                          "INSERT INTO t (id, n, b) SELECT i, i, randomblob(500) FROM k;"
                          "PRAGMA wal_checkpoint(TRUNCATE);"));
  EXPECT_EQ(one_number(*reader, "SELECT sum(n) FROM t"), 4000 * 4001 / 2 + 100);
  EXPECT_EQ(one_number(*reader, "SELECT count(*) FROM t WHERE length(b) = 500"), 4000);

  // Another process, with SQLite's own reads and writes.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open(path.c_str(), &db);
    if (rc == SQLITE_OK) {
      rc = sqlite3_exec(db,
                        "UPDATE t SET n = 0 WHERE id > 2000; DELETE FROM t WHERE id <= 10;"
                        "PRAGMA wal_checkpoint(TRUNCATE);",
                        nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    ::_exit(rc == SQLITE_OK ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(one_number(*reader, "SELECT sum(n) FROM t"), 2000 * 2001 / 2 + 100 - (10 * 11 / 2 + 10));
  EXPECT_EQ(one_number(*reader, "SELECT count(*) FROM t"), 3990);
  auto check = reader->prepare("PRAGMA quick_check");
  ASSERT_TRUE(check);
  ASSERT_TRUE(check->step().value_or(false));
  EXPECT_EQ(check->get_text(0), "ok");
}

// A file cut shorter under the map (another program, a failing disk) makes
// the read an SQLite error, as SQLite's own reads would, not a SIGBUS that
// ends the program.
TEST(MappedReadsTest, AFileCutShorterUnderTheMapIsAnErrorNotACrash) {
  test::TempDir dir;
  const std::string path = dir.file("cut.db");
  Connection writer = plain_file(path, 2000);
  auto reader = Connection::open(path, kDefaultOpenFlags, mapped_reads_vfs());
  ASSERT_TRUE(reader) << reader.error().display();
  EXPECT_EQ(one_number(*reader, "SELECT count(*) FROM t WHERE length(b) = 500"), 2000);

  // A write empties the reader's page cache; then most of the file goes.
  ASSERT_TRUE(writer.exec("UPDATE t SET n = 0 WHERE id = 1"));
  std::filesystem::resize_file(path, 8192);
  auto st = reader->prepare("SELECT count(*) FROM t WHERE length(b) = 500");
  bool failed = !st;
  if (st) {
    auto has = st->step();
    failed = !has;
  }
  EXPECT_TRUE(failed) << "a read past the file's end gave an answer";
  // Still alive, and reading what is left: the first page.
  EXPECT_EQ(one_number(*reader, "SELECT count(*) FROM sqlite_schema WHERE name = 't'"), 1);
}

}  // namespace
}  // namespace pelvaro::db
