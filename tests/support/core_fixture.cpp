#include "support/core_fixture.hpp"

#include "db/pragmas.hpp"

namespace pelvaro::test {

void CoreFixture::SetUp() {
  path_ = dir_.file("pelvaro.db");
  core::StartOptions options;
  options.db_path = path_;
  options.background_services = false;
  auto started = core::Core::start(options);
  ASSERT_TRUE(started) << started.error().display();
  core_ = std::move(*started);
}

void CoreFixture::TearDown() {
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

namespace {
db::Connection open_inspector(const std::string& path) {
  auto conn = db::Connection::open(path);
  EXPECT_TRUE(conn) << conn.error().display();
  (void)db::apply_connection_pragmas(*conn);
  return std::move(*conn);
}
}  // namespace

std::int64_t CoreFixture::query_int(const std::string& sql) const {
  auto conn = open_inspector(path_);
  auto stmt = conn.prepare(sql);
  EXPECT_TRUE(stmt) << sql << ": " << stmt.error().display();
  if (!stmt) return -1;
  auto row = stmt->step();
  EXPECT_TRUE(row && *row) << sql;
  return (row && *row) ? stmt->get_int64(0) : -1;
}

std::string CoreFixture::query_text(const std::string& sql) const {
  auto conn = open_inspector(path_);
  auto stmt = conn.prepare(sql);
  EXPECT_TRUE(stmt) << sql << ": " << stmt.error().display();
  if (!stmt) return {};
  auto row = stmt->step();
  EXPECT_TRUE(row && *row) << sql;
  return (row && *row) ? stmt->get_text(0) : std::string();
}

void CoreFixture::exec(const std::string& sql) const {
  auto conn = open_inspector(path_);
  auto r = conn.exec(sql);
  ASSERT_TRUE(r) << sql << ": " << r.error().display();
}

}  // namespace pelvaro::test
