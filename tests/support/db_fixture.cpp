#include "support/db_fixture.hpp"

#include "db/pragmas.hpp"

namespace pelvaro::test {

void DbFixture::SetUp() {
  path_ = dir_.file("pelvaro.db");
  auto opened = db::open_database(path_);
  ASSERT_TRUE(opened) << opened.error().display();
  db_.emplace(std::move(*opened));
}

void DbFixture::TearDown() {
  if (db_) db_->close();
  db_.reset();
}

db::Connection DbFixture::inspect() const {
  auto conn = db::Connection::open(path_);
  EXPECT_TRUE(conn) << conn.error().display();
  (void)db::apply_connection_pragmas(*conn);
  return std::move(*conn);
}

std::int64_t DbFixture::query_int(const std::string& sql) const {
  auto conn = inspect();
  auto stmt = conn.prepare(sql);
  EXPECT_TRUE(stmt) << sql << ": " << stmt.error().display();
  if (!stmt) return -1;
  auto row = stmt->step();
  EXPECT_TRUE(row && *row) << sql;
  return (row && *row) ? stmt->get_int64(0) : -1;
}

std::string DbFixture::query_text(const std::string& sql) const {
  auto conn = inspect();
  auto stmt = conn.prepare(sql);
  EXPECT_TRUE(stmt) << sql << ": " << stmt.error().display();
  if (!stmt) return {};
  auto row = stmt->step();
  EXPECT_TRUE(row && *row) << sql;
  return (row && *row) ? stmt->get_text(0) : std::string();
}

void DbFixture::exec(const std::string& sql) const {
  auto conn = inspect();
  auto r = conn.exec(sql);
  ASSERT_TRUE(r) << sql << ": " << r.error().display();
}

}  // namespace pelvaro::test
