#pragma once
// A started core (database, dispatcher, no background services) on a fresh
// file in a temporary folder; commands are called as the pages call them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/core.hpp"
#include "core/headless_app.hpp"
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

  TempDir dir_;
  std::string path_;
  std::unique_ptr<core::Core> core_;
  core::HeadlessApp app_;
};

}  // namespace pelvaro::test
