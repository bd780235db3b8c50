#pragma once
// A started core (database, dispatcher, no background services) on a fresh
// file in a temporary folder; commands are called as the pages call them.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/core.hpp"
#include "core/headless_app.hpp"
#include "support/books_check.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro::test {

class CoreFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The command's JSON answer, or its error text.
  core::Outcome call(std::string_view name, std::string args_json = "{}");
  // Asserts success and returns the JSON text.
  std::string ok(std::string_view name, std::string args_json = "{}");
  // Asserts failure and returns the error text.
  std::string fails(std::string_view name, std::string args_json = "{}");

  std::int64_t query_int(const std::string& sql) const;
  std::string query_text(const std::string& sql) const;
  void exec(const std::string& sql) const;
  // The whole file as sqlite3's .dump writes it: a refusal leaves it equal.
  std::string dump() const;

  const db::DbState& db() const { return core_->db(); }

  // The tests of the accounting and sales commands keep the books whole
  // (support/books_check.hpp): checked at the end of each test and before
  // each hand-written change of the file, and taken up again after it. A
  // test whose own writes leave no books to check says so here.
  void skip_books_check() { books_since_.reset(); }

  TempDir dir_;
  std::string path_;
  std::unique_ptr<core::Core> core_;
  core::HeadlessApp app_;
  mutable std::optional<BooksBaseline> books_since_;
};

}  // namespace pelvaro::test
