#pragma once
// Helpers for the catalog import tests: an application handle that records
// events, catalog packages built on the spot, a loopback server for them and
// a private TMPDIR to see that the import cleans up after itself.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/app_handle.hpp"
#include "db/connection.hpp"
#include "db/migrations.hpp"
#include "support/temp_dir.hpp"
#include "sync/bootstrap.hpp"
#include "sync/snapshot_download.hpp"

namespace pelvaro::test {

class RecordingApp : public platform::AppHandle {
 public:
  void emit(std::string_view event, std::string payload_json) override {
    std::lock_guard lock(mu_);
    names_.emplace_back(event);
    payloads_.push_back(nlohmann::json::parse(payload_json));
  }
  // "Stage percent" for each "bootstrap_progress" event, in order.
  std::vector<std::string> steps() const {
    std::lock_guard lock(mu_);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] != "bootstrap_progress") continue;
      out.push_back(fmt::format("{} {}", payloads_[i]["stage"].get<std::string>(), payloads_[i]["percent"].get<int>()));
    }
    return out;
  }
  nlohmann::json last() const {
    std::lock_guard lock(mu_);
    return payloads_.empty() ? nlohmann::json() : payloads_.back();
  }
  std::vector<nlohmann::json> payloads() const {
    std::lock_guard lock(mu_);
    return payloads_;
  }
  void clear() {
    std::lock_guard lock(mu_);
    names_.clear();
    payloads_.clear();
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> names_;
  std::vector<nlohmann::json> payloads_;
};

// The catalog tables as the program's schema has them, with a few rows.
inline const std::string kSnapshotRows =
    "INSERT INTO product_templates VALUES ('tmpl-a', 'MDL-A', 'Gömlek A', 'Marka', '2026', 45000, 1000, "
    "'[\"Renk\",\"Beden\"]', 100);"
    "INSERT INTO product_templates VALUES ('tmpl-b', 'MDL-B', 'Pantolon B', NULL, NULL, 80000, 2000, '[\"Beden\"]', "
    "101);"
    "INSERT INTO product_variants VALUES ('var-a1', 'tmpl-a', 'SKU-A1', '{\"Renk\":\"Mavi\",\"Beden\":\"S\"}', 20000, "
    "NULL, 5, 102);"
    "INSERT INTO product_variants VALUES ('var-a2', 'tmpl-a', 'SKU-A2', '{\"Renk\":\"Mavi\",\"Beden\":\"M\"}', 20000, "
    "47000, 6, 103);"
    "INSERT INTO product_variants VALUES ('var-b1', 'tmpl-b', 'SKU-B1', '{\"Beden\":\"40\"}', 30000, NULL, 7, 104);"
    "INSERT INTO barcodes VALUES ('8680000000011', 'var-a1', 105);"
    "INSERT INTO barcodes VALUES ('8680000000028', 'var-a2', 106);"
    "INSERT INTO barcodes VALUES ('8680000000035', 'var-b1', 107);";

// A SQLite file made of `sql`; with `migrated` it first gets the whole schema.
inline std::filesystem::path make_snapshot_db(const TempDir& dir, const std::string& name, bool migrated,
                                              const std::string& sql) {
  const auto path = dir.path() / name;
  std::filesystem::remove(path);
  auto conn = db::Connection::open(path.string());
  EXPECT_TRUE(conn);
  if (migrated) {
    auto m = db::run_migrations(*conn);
    EXPECT_TRUE(m) << m.error().display();
  }
  auto r = conn->exec(sql);
  EXPECT_TRUE(r) << r.error().display();
  return path;
}

inline std::string read_file(const std::filesystem::path& p) {
  std::FILE* f = std::fopen(p.c_str(), "rb");
  std::string out;
  if (!f) return out;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  std::fclose(f);
  return out;
}

// The package of a database made of `sql`, as bytes.
inline std::string make_package(const TempDir& dir, bool migrated, const std::string& sql) {
  const auto db_path = make_snapshot_db(dir, "pkg-src.sqlite", migrated, sql);
  const auto package = dir.path() / "pkg.sqlite.zst";
  auto r = sync::compress_catalog_package(db_path, package);
  EXPECT_TRUE(r) << r.error().display();
  return read_file(package);
}

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
  std::FILE* f = std::fopen(p.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A package whose content is `bytes`.
inline std::string make_package_of_bytes(const TempDir& dir, const std::string& bytes) {
  const auto src = dir.path() / "raw.bin";
  const auto package = dir.path() / "raw.bin.zst";
  write_file(src, bytes);
  auto r = sync::compress_catalog_package(src, package);
  EXPECT_TRUE(r) << r.error().display();
  return read_file(package);
}

// Serves GET requests on 127.0.0.1 from a handler.
class CatalogServer {
 public:
  explicit CatalogServer(httplib::Server::Handler handler) {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    server_.set_keep_alive_max_count(1);
    server_.Get(R"(.*)", std::move(handler));
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("catalog server cannot bind");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~CatalogServer() {
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path = "/catalog.zst") const {
    return fmt::format("http://127.0.0.1:{}{}", port_, path);
  }
  int port() const { return port_; }

 private:
  httplib::Server server_;
  int port_ = -1;
  std::thread thread_;
};

// Points TMPDIR at a folder of the test's own while it lives, and lets the
// loopback catalog server pass the address check.
class PrivateTmp {
 public:
  PrivateTmp() {
    const char* old = std::getenv("TMPDIR");
    if (old) old_ = old;
    setenv("TMPDIR", dir_.path().c_str(), 1);
    sync::test_hooks::allow_loopback_catalog(true);
  }
  ~PrivateTmp() {
    sync::test_hooks::allow_loopback_catalog(false);
    if (old_) setenv("TMPDIR", old_->c_str(), 1);
    else unsetenv("TMPDIR");
  }
  bool empty() const { return std::filesystem::is_empty(dir_.path()); }

 private:
  TempDir dir_;
  std::optional<std::string> old_;
};

}  // namespace pelvaro::test
