#pragma once
// Helpers for the catalog import tests: an application handle that records
// events, catalog packages built on the spot, the catalog hosts played by the
// shared test HTTPS server on 127.0.0.1, and a private TMPDIR to see that the
// import cleans up after itself.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zstd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/app_handle.hpp"
#include "db/connection.hpp"
#include "json/json.hpp"
#include "json/types/sale_types.hpp"
#include "support/https_server.hpp"
#include "support/private_tmpdir.hpp"
#include "support/temp_dir.hpp"
#include "sync/bootstrap.hpp"
#include "sync/catalog_package.hpp"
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

// A SQLite file made of `sql`; with `shaped` it first gets the package's
// three tables.
inline std::filesystem::path make_snapshot_db(const TempDir& dir, const std::string& name, bool shaped,
                                              const std::string& sql) {
  const auto path = dir.path() / name;
  std::filesystem::remove(path);
  auto conn = db::Connection::open(path.string());
  EXPECT_TRUE(conn);
  if (shaped) {
    auto m = conn->exec(sync::catalog_package_schema());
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
inline std::string make_package(const TempDir& dir, bool shaped, const std::string& sql) {
  const auto db_path = make_snapshot_db(dir, "pkg-src.sqlite", shaped, sql);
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

// record_sale's arguments: one cash sale of one piece of `variant` at 100.
inline std::string one_piece_sale(const std::string& id, const std::string& variant, const std::string& barcode) {
  SaleRecord s;
  s.id = id;
  s.receipt_no = "R-" + id;
  s.total_gross = 100;
  s.total_vat = 9;
  s.payment_method = "CASH";
  s.items = {SaleItemRecord{id + "-1", variant, barcode, "Ürün", 1, 100, 1000, 9, 100}};
  s.created_at = 1700000000;
  return R"({"sale":)" + json::to_json(s) + "}";
}

// A zstd stream of `size` zero bytes, made in memory: a few kilobytes that
// unpack to far more.
inline std::string zstd_of_zeros(std::uint64_t size) {
  std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> cctx(ZSTD_createCCtx(), ZSTD_freeCCtx);
  const std::string zeros(1 << 20, '\0');
  std::string out;
  std::string buf(ZSTD_CStreamOutSize(), '\0');
  for (std::uint64_t left = size;;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
    left -= n;
    const ZSTD_EndDirective mode = left == 0 ? ZSTD_e_end : ZSTD_e_continue;
    ZSTD_inBuffer in{zeros.data(), n, 0};
    for (;;) {
      ZSTD_outBuffer o{buf.data(), buf.size(), 0};
      const std::size_t rest = ZSTD_compressStream2(cctx.get(), &o, &in, mode);
      EXPECT_FALSE(ZSTD_isError(rest));
      out.append(buf.data(), o.pos);
      if (mode == ZSTD_e_end ? rest == 0 : in.pos == in.size) break;
    }
    if (left == 0) return out;
  }
}

// The catalog hosts, played by one HTTPS server on 127.0.0.1 whose test
// authority our HTTPS clients trust while this lives.
class CatalogHosts {
 public:
  CatalogHosts() : server_(hosts()), trust_(server_) {}
  HttpsServer& http() { return server_; }
  // "https://pelvaro.com:{port}{path}"
  std::string url(const std::string& path = "/catalog.zst") const { return server_.url("pelvaro.com", path); }
  // Answers `path` with `body`, or with the status alone.
  void serve(std::string body, int status = 200, const std::string& path = "/catalog.zst") {
    server_.on(path, [body = std::move(body), status](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      if (status == 200) res.set_content(body, "application/zstd");
    });
  }

 private:
  static std::vector<std::string> hosts() {
    std::vector<std::string> out;
    for (auto h : sync::catalog_host_config().hosts) out.emplace_back(h);
    return out;
  }
  HttpsServer server_;
  TrustScope trust_;
};

}  // namespace pelvaro::test
