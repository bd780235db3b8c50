#pragma once
// A migrated database in a temporary folder, opened the way start-up opens it
// (writer thread and read pool), plus a direct connection for inspection.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "db/database.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro::test {

class DbFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A separate connection on the same file, for checks.
  db::Connection inspect() const;
  // First column of the first row as integer or text.
  std::int64_t query_int(const std::string& sql) const;
  std::string query_text(const std::string& sql) const;
  void exec(const std::string& sql) const;

  const db::DbState& state() const { return db_->state; }

  TempDir dir_;
  std::string path_;
  std::optional<db::OpenedDatabase> db_;
};

}  // namespace pelvaro::test
