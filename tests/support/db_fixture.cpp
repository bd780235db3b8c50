/*
 * Opens a new database for each test and closes it afterwards; the query helpers reach the same
 * file by its path, not through db_.
 */
#include "support/db_fixture.hpp"

#include "support/inspect_db.hpp"

namespace pelvaro::test {

void DbFixture::SetUp() {
  path_ = dir_.file("pelvaro.db");
  auto opened = db::open_database(path_);
  ASSERT_TRUE(opened) << opened.error().display();
  db_.emplace(std::move(*opened));
}

void DbFixture::TearDown() {
  // A failed open leaves db_ empty, and gtest still runs TearDown then.
  if (db_) db_->close();
  db_.reset();
}

db::Connection DbFixture::inspect() const { return open_inspector(path_); }

std::int64_t DbFixture::query_int(const std::string& sql) const { return inspect_int(path_, sql); }

std::string DbFixture::query_text(const std::string& sql) const { return inspect_text(path_, sql); }

void DbFixture::exec(const std::string& sql) const { inspect_exec(path_, sql); }

}  // namespace pelvaro::test
