// A connection reading a file from outside distrusts its schema while the
// scope lives, and gets its own settings back afterwards.
#include <gtest/gtest.h>

#include "db/untrusted_schema.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro::test {
namespace {

void shout(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_text(ctx, "app", -1, SQLITE_STATIC); }

TEST(UntrustedSchemaTest, SchemaFunctionsAreRefusedWhileTheScopeLives) {
  TempDir dir;
  {
    auto other = db::Connection::open(dir.file("other.sqlite"));
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->exec("CREATE TABLE t (x); CREATE VIEW v AS SELECT app_fn() AS y;"));
  }
  auto conn = db::Connection::open(dir.file("main.sqlite"));
  ASSERT_TRUE(conn);
  // An application function not marked innocuous.
  ASSERT_EQ(sqlite3_create_function_v2(conn->raw(), "app_fn", 0, SQLITE_UTF8, nullptr, shout, nullptr, nullptr,
                                       nullptr),
            SQLITE_OK);
  auto attach = conn->prepare("ATTACH DATABASE ?1 AS other");
  ASSERT_TRUE(attach);
  ASSERT_TRUE(attach->bind_all(dir.file("other.sqlite")));
  ASSERT_TRUE(attach->run());
  auto read_view = [&] {
    auto stmt = conn->prepare("SELECT y FROM other.v");
    if (!stmt) return stmt.error().message;
    auto row = stmt->step();
    if (!row) return row.error().message;
    return stmt->get_text(0);
  };
  ASSERT_EQ(read_view(), "app");
  {
    auto scope = db::UntrustedSchemaScope::enter(*conn);
    ASSERT_TRUE(scope);
    EXPECT_EQ(read_view(), "unsafe use of app_fn()");
    // Defensive: the schema cannot be made writable.
    ASSERT_TRUE(conn->exec("PRAGMA writable_schema = ON"));
    EXPECT_FALSE(conn->exec("UPDATE other.sqlite_schema SET sql = '' WHERE name = 't'"));
  }
  EXPECT_EQ(read_view(), "app");
}

}  // namespace
}  // namespace pelvaro::test
