// The catalog snapshot import, through its command and on the writer.
#include <gtest/gtest.h>

#include <atomic>

#include "db/transaction.hpp"
#include "support/core_fixture.hpp"
#include "sync/bootstrap_support.hpp"

namespace pelvaro::test {
namespace {

class BootstrapImportTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    package_ = make_package(files_, true, kSnapshotRows);
  }

  // Serves `body` (or a status without a body) for every GET.
  void serve(std::string body, int status = 200) {
    server_.reset();
    server_ = std::make_unique<CatalogServer>([body = std::move(body), status](const httplib::Request&,
                                                                             httplib::Response& res) {
      res.status = status;
      if (status == 200) res.set_content(body, "application/zstd");
    });
  }
  core::Outcome import(const std::string& args) { return core_->call("trigger_catalog_bootstrap", args, &events_); }
  std::string url_args() const { return fmt::format(R"({{"downloadUrl":"{}"}})", server_->url()); }
  std::int64_t count(const std::string& table) { return query_int("SELECT COUNT(*) FROM " + table); }

  TempDir files_;  // before tmp_: it must not land in the import's TMPDIR
  PrivateTmp tmp_;
  std::string package_;
  std::unique_ptr<CatalogServer> server_;
  RecordingApp events_;
};

TEST_F(BootstrapImportTest, DownloadedSnapshotIsMergedWithItsEventsAndFilesRemoved) {
  serve(package_);
  auto r = import(R"({"downloadUrl":")" + server_->url() + R"(  "})");
  ASSERT_TRUE(r) << r.error();
  auto j = nlohmann::json::parse(*r);
  EXPECT_EQ(j["success"], true);
  EXPECT_EQ(j["templates_imported"], 2);
  EXPECT_EQ(j["variants_imported"], 3);
  EXPECT_EQ(j["barcodes_imported"], 3);
  EXPECT_EQ(j["total_records_imported"], 8);
  const double ms = j["duration_ms"].get<double>();
  EXPECT_EQ(j["message"], fmt::format("Katalog başarıyla eşitlendi: 2 şablon, 3 varyant, 3 barkod ({:.1f} ms)", ms));
  EXPECT_EQ(r->find("{\"success\":true,\"total_records_imported\":8,"), 0u) << *r;

  EXPECT_EQ(events_.steps(), (std::vector<std::string>{"Downloading 10", "Downloading 20", "Downloading 40",
                                                       "Decompressing 50", "Decompressing 70", "Attaching 80",
                                                       "Merging 90", "Completed 100"}));
  auto payloads = events_.payloads();
  EXPECT_EQ(payloads[0]["message"], "Katalog paketi hazırlanıyor...");
  EXPECT_EQ(payloads[1]["message"], "Sunucudan zstd snapshot indiriliyor...");
  EXPECT_EQ(payloads[6]["message"], "Veriler atomik olarak yerel tablolara işleniyor...");
  EXPECT_EQ(payloads[6]["variants_imported"], 0);
  EXPECT_EQ(payloads[7]["message"], j["message"]);
  EXPECT_EQ(payloads[7]["templates_imported"], 2);
  EXPECT_EQ(payloads[7]["barcodes_imported"], 3);
  EXPECT_EQ(payloads[7]["duration_ms"], j["duration_ms"]);

  EXPECT_EQ(query_text("SELECT name || '|' || base_price || '|' || attributes FROM product_templates WHERE id = "
                       "'tmpl-a'"),
            "Gömlek A|45000|[\"Renk\",\"Beden\"]");
  EXPECT_EQ(query_int("SELECT price_override FROM product_variants WHERE id = 'var-a2'"), 47000);
  EXPECT_EQ(query_text("SELECT variant_id FROM barcodes WHERE barcode = '8680000000035'"), "var-b1");
  EXPECT_TRUE(tmp_.empty());

  // Again: the same counts, each row written anew.
  exec("UPDATE product_variants SET stock_quantity = 99 WHERE id = 'var-a1'");
  auto again = import(url_args());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(nlohmann::json::parse(*again)["total_records_imported"], 8);
  EXPECT_EQ(query_int("SELECT stock_quantity FROM product_variants WHERE id = 'var-a1'"), 5);
}

TEST_F(BootstrapImportTest, SnapshotRowsReplaceOnlyTheRowsSharingAKey) {
  exec("INSERT INTO product_templates VALUES ('tmpl-own', 'MDL-OWN', 'Kendi', NULL, NULL, 1, 1000, '[]', 1);"
       "INSERT INTO product_variants VALUES ('var-own', 'tmpl-own', 'SKU-OWN', '{}', 0, NULL, 3, 1);"
       "INSERT INTO barcodes VALUES ('111', 'var-own', 1);"
       "INSERT INTO product_templates VALUES ('tmpl-x', 'MDL-X', 'X', NULL, NULL, 1, 1000, '[]', 1);"
       // Same sku as a snapshot variant, other id: replaced entirely.
       "INSERT INTO product_variants VALUES ('var-old', 'tmpl-x', 'SKU-A1', '{}', 1, 2, 50, 1);");
  serve(package_);
  ASSERT_TRUE(import(url_args()));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM product_variants WHERE id = 'var-old'"), 0);
  EXPECT_EQ(query_int("SELECT stock_quantity FROM product_variants WHERE sku = 'SKU-A1'"), 5);
  EXPECT_EQ(query_text("SELECT sku || stock_quantity FROM product_variants WHERE id = 'var-own'"), "SKU-OWN3");
  EXPECT_EQ(query_text("SELECT variant_id FROM barcodes WHERE barcode = '111'"), "var-own");
  EXPECT_EQ(count("product_templates"), 4);
}

TEST_F(BootstrapImportTest, FailuresEndTheImportWithTheirTextAndChangeNothing) {
  const std::string good_templates =
      "CREATE TABLE product_templates (id, model_code, name, brand, season, base_price, tax_rate, attributes, "
      "created_at);"
      "INSERT INTO product_templates VALUES ('tmpl-z', 'MDL-Z', 'Z', NULL, NULL, 1, 1000, '[]', 1);";
  const std::string good_variants =
      "CREATE TABLE product_variants (id, template_id, sku, attribute_values, cost_price, price_override, "
      "stock_quantity, created_at);";
  struct Case {
    const char* what;
    std::string body;  // empty: no server call expected
    int status;
    std::string args;  // "" means the server's address
    std::string error;
    std::vector<std::string> steps;
  };
  const std::vector<std::string> to_merge{"Downloading 10", "Downloading 20", "Downloading 40", "Decompressing 50",
                                          "Decompressing 70", "Attaching 80", "Merging 90"};
  const std::vector<std::string> to_decode{"Downloading 10", "Downloading 20", "Downloading 40", "Decompressing 50"};
  std::vector<Case> cases{
      {"no url", "", 200, "{}", "İç Sistem Hatası: Ne indirme URL'si ne de yerel zst dosyası belirtildi",
       {"Downloading 10"}},
      {"null url", "", 200, R"({"downloadUrl":null})",
       "İç Sistem Hatası: Ne indirme URL'si ne de yerel zst dosyası belirtildi", {"Downloading 10"}},
      {"blank url", "", 200, R"({"downloadUrl":"   "})", "Doğrulama Hatası: Geçersiz snapshot URL biçimi",
       {"Downloading 10"}},
      {"plain http", "", 200, R"({"downloadUrl":"http://pelvaro.com/c.zst"})",
       "Doğrulama Hatası: Güvenlik nedeniyle yalnızca pelvaro.com HTTPS katalog paketleri indirilebilir.",
       {"Downloading 10"}},
      {"status 404", "x", 404, "", "İç Sistem Hatası: Snapshot sunucusu hata döndürdü: HTTP 404",
       {"Downloading 10", "Downloading 20"}},
      {"not zstd", "this is not a zstd stream", 200, "", "IO Hatası: Unknown frame descriptor", to_decode},
      {"truncated zstd", package_.substr(0, package_.size() / 2), 200, "",
       "IO Hatası: zstd akışı eksik: paket yarıda kesilmiş", to_decode},
      {"not sqlite", make_package_of_bytes(files_, "plain text, not a database"), 200, "",
       "SQLite Veritabanı Hatası: file is not a database", to_merge},
      {"no barcodes table", make_package(files_, false, good_templates + good_variants), 200, "",
       "SQLite Veritabanı Hatası: no such table: temp_snapshot.barcodes", to_merge},
      {"missing column", make_package(files_, false, good_templates + "CREATE TABLE product_variants (id);"), 200, "",
       "SQLite Veritabanı Hatası: no such column: template_id", to_merge},
      {"orphan variant",
       make_package(files_, true,
                    "INSERT INTO product_templates VALUES ('tmpl-z', 'MDL-Z', 'Z', NULL, NULL, 1, 1000, '[]', 1);"
                    "PRAGMA foreign_keys = OFF;"
                    "INSERT INTO product_variants VALUES ('var-z', 'nowhere', 'SKU-Z', '{}', 0, NULL, 0, 1);"),
       200, "", "SQLite Veritabanı Hatası: FOREIGN KEY constraint failed", to_merge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    events_.clear();
    serve(c.body, c.status);
    auto r = import(c.args.empty() ? url_args() : c.args);
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(events_.steps(), c.steps);
    EXPECT_EQ(count("product_templates"), 0);
    EXPECT_TRUE(tmp_.empty());
  }
  // Nothing stayed attached: a good snapshot still imports.
  serve(package_);
  ASSERT_TRUE(import(url_args()));
  EXPECT_EQ(count("product_variants"), 3);
}

TEST_F(BootstrapImportTest, ReimportThatWouldDropASoldVariantIsRefused) {
  serve(package_);
  ASSERT_TRUE(import(url_args()));
  exec("INSERT INTO sales (id, receipt_no, total_gross, total_vat, payment_method, created_at) "
       "VALUES ('s1', 'R1', 100, 10, 'CASH', 1);"
       "INSERT INTO sale_items (id, sale_id, variant_id, barcode, item_name, quantity, unit_price, vat_rate, "
       "vat_amount, line_total) VALUES ('si1', 's1', 'var-a1', '8680000000011', 'A', 1, 100, 1000, 10, 100);"
       "UPDATE product_variants SET stock_quantity = 4 WHERE id = 'var-a1';");
  auto r = import(url_args());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "SQLite Veritabanı Hatası: FOREIGN KEY constraint failed");
  EXPECT_EQ(query_int("SELECT stock_quantity FROM product_variants WHERE id = 'var-a1'"), 4);
  EXPECT_EQ(count("product_variants"), 3);
}

TEST_F(BootstrapImportTest, LocalPackageWithoutAppHandleSendsNoEvents) {
  const auto local = files_.path() / "elsewhere.bin";
  write_file(local, package_);
  auto r = db().write([&](db::Connection& c) {
    return sync::run_catalog_bootstrap(std::string("https://ignored.example/x"), local, nullptr, c);
  });
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(r->total_records_imported, 8u);
  EXPECT_TRUE(events_.steps().empty());
  EXPECT_TRUE(tmp_.empty());
  EXPECT_TRUE(std::filesystem::exists(local));

  // With a handle, the local branch reports "Downloading 35".
  auto again = db().write([&](db::Connection& c) { return sync::run_catalog_bootstrap({}, local, &events_, c); });
  ASSERT_TRUE(again);
  EXPECT_EQ(events_.steps(), (std::vector<std::string>{"Downloading 10", "Downloading 35", "Decompressing 50",
                                                       "Decompressing 70", "Attaching 80", "Merging 90",
                                                       "Completed 100"}));
  EXPECT_EQ(events_.payloads()[1]["message"], "Yerel paket okundu.");
}

TEST_F(BootstrapImportTest, WritesWaitForTheImportOnTheWriter) {
  std::atomic<bool> released{false};
  std::atomic<bool> requested{false};
  server_ = std::make_unique<CatalogServer>([&](const httplib::Request&, httplib::Response& res) {
    requested = true;
    while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    res.set_content(package_, "application/zstd");
  });
  std::thread importer([&] { EXPECT_TRUE(import(url_args())); });
  while (!requested) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::atomic<bool> written{false};
  std::thread writer([&] {
    auto w = db().write([](db::Connection& c) { return c.exec("INSERT INTO units (id, code, name) VALUES ('u-x', 'X', 'X')"); });
    EXPECT_TRUE(w) << w.error().display();
    written = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(written.load());
  released = true;
  importer.join();
  writer.join();
  EXPECT_TRUE(written.load());
}

}  // namespace
}  // namespace pelvaro::test
