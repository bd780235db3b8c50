/*
 * Starts one core per test on a temporary database and gives the test two routes to it: commands
 * through the core, and direct SQL on the file through the inspect helpers. For accounting and
 * sales tests it also carries a books baseline, which direct writes renew and the end of the test
 * checks.
 */
#include "support/core_fixture.hpp"

#include "support/inspect_db.hpp"
#include "support/run_process.hpp"

namespace pelvaro::test {

void CoreFixture::SetUp() {
  path_ = dir_.file("pelvaro.db");
  core::StartOptions options;
  options.db_path = path_;
  options.background_services = false;
  auto started = core::Core::start(options);
  ASSERT_TRUE(started) << started.error().display();
  core_ = std::move(*started);
  // The test's source path decides whether books are checked: a test under tests/sales/ starts
  // from a default baseline, one elsewhere leaves books_since_ unset.
  const std::string file = ::testing::UnitTest::GetInstance()->current_test_info()->file();
  if (file.find("tests/accounting/") != std::string::npos || file.find("tests/sales/") != std::string::npos)
    books_since_ = BooksBaseline{};
}

void CoreFixture::TearDown() {
  if (core_ && books_since_) expect_books_kept(path_, *books_since_);
  if (core_) core_->shutdown();
  core_.reset();
}

core::Outcome CoreFixture::call(std::string_view name, std::string args_json) {
  return core_->call(name, std::move(args_json), &app_);
}

std::string CoreFixture::ok(std::string_view name, std::string args_json) {
  auto r = call(name, args_json);
  EXPECT_TRUE(r) << name << " " << args_json << " -> " << (r ? "" : r.error());
  return r ? *r : std::string();
}

std::string CoreFixture::fails(std::string_view name, std::string args_json) {
  auto r = call(name, args_json);
  EXPECT_FALSE(r) << name << " " << args_json << " unexpectedly answered " << (r ? *r : "");
  return r ? std::string() : r.error();
}

std::int64_t CoreFixture::query_int(const std::string& sql) const { return inspect_int(path_, sql); }

std::string CoreFixture::query_text(const std::string& sql) const { return inspect_text(path_, sql); }

void CoreFixture::exec(const std::string& sql) const {
  if (!books_since_) return inspect_exec(path_, sql);
  // What the commands did so far is checked before the SQL runs, and the baseline is taken again
  // after it, so a later check does not count the hand-written change against the commands.
  expect_books_kept(path_, *books_since_);
  inspect_exec(path_, sql);
  books_since_ = books_baseline(path_);
}

std::string CoreFixture::dump() const { return run_process({"/usr/bin/sqlite3", path_, ".dump"}).out; }

}  // namespace pelvaro::test
