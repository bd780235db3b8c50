// The catalog snapshot import, through its command and on the writer, with
// packages served by the catalog hosts' stand-in on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/core_fixture.hpp"
#include "support/eventually.hpp"
#include "sync/bootstrap_support.hpp"

namespace pelvaro::test {
namespace {

// Every row of the three catalog tables and of what hangs on them.
constexpr const char* kFingerprint =
    "SELECT (SELECT COALESCE(group_concat(id || model_code || name || base_price, ','), '') FROM "
    "(SELECT * FROM product_templates ORDER BY id)) || '|' || "
    "(SELECT COALESCE(group_concat(id || template_id || sku || cost_price || stock_quantity, ','), '') FROM "
    "(SELECT * FROM product_variants ORDER BY id)) || '|' || "
    "(SELECT COALESCE(group_concat(barcode || variant_id, ','), '') FROM (SELECT * FROM barcodes ORDER BY barcode)) "
    "|| '|' || (SELECT COUNT(*) FROM stock_movements) || '|' || (SELECT COUNT(*) FROM sale_items)";

// Gives each test a package of two models, three variants and three barcodes to serve, a TMPDIR of
// its own and a recorder for the import's events. Tests call import(), then compare the result,
// the recorded steps and fingerprint(); an empty tmp_ shows that the downloaded and unpacked files
// are gone.
class BootstrapImportTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    package_ = make_package(files_, true, kSnapshotRows);
  }

  core::Outcome import(const std::string& args) { return core_->call("trigger_catalog_bootstrap", args, &events_); }
  std::string url_args(const std::string& path = "/catalog.zst") const {
    return fmt::format(R"({{"downloadUrl":"{}"}})", hosts_.url(path));
  }
  // The text goes into the SQL as it is, so a condition can follow the table name, as in
  // count("units WHERE id = 'u-x'").
  std::int64_t count(const std::string& table) { return query_int("SELECT COUNT(*) FROM " + table); }
  // Equal fingerprints mean the compared catalog columns are the same row by row, as the rows are
  // sorted by key before they are joined. Stock movements and sale lines enter as counts, so a
  // test that cares about a line's content reads it separately.
  std::string fingerprint() { return query_text(kFingerprint); }

  // files_ and the server's own folder come before tmp_: they must not land
  // in the import's TMPDIR.
  TempDir files_;
  CatalogHosts hosts_;
  // Construction follows this order and destruction reverses it, so TMPDIR is private while the
  // test body runs and is put back before the server and files_ go away.
  PrivateTmpdir tmp_;
  std::string package_;
  RecordingApp events_;
};

// First an import checked for its result, events, rows and clean-up, then a second one over rows
// changed by hand, which shows the columns that the snapshot wins back.
TEST_F(BootstrapImportTest, DownloadedSnapshotIsMergedWithItsEventsAndFilesRemoved) {
  hosts_.serve(package_);
  // Two spaces follow the address inside the JSON string; the request log below holds the plain
  // path, so they are trimmed before use.
  auto r = import(R"({"downloadUrl":")" + hosts_.url() + R"(  "})");
  ASSERT_TRUE(r) << r.error();
  auto j = nlohmann::json::parse(*r);
  EXPECT_EQ(j["success"], true);
  EXPECT_EQ(j["templates_imported"], 2);
  EXPECT_EQ(j["variants_imported"], 3);
  EXPECT_EQ(j["barcodes_imported"], 3);
  EXPECT_EQ(j["total_records_imported"], 8);
  const double ms = j["duration_ms"].get<double>();
  EXPECT_EQ(j["message"], fmt::format("Katalog başarıyla eşitlendi: 2 şablon, 3 varyant, 3 barkod ({:.1f} ms)", ms));
  // Compared as text because the key order is part of the reply here, and a parsed object would
  // not show it.
  EXPECT_EQ(r->find("{\"success\":true,\"total_records_imported\":8,"), 0u) << *r;

  // Each entry is a step name and its percentage. payloads() has the same order, so index 0 is
  // Downloading 10, 6 is Merging 90 and 7 is Completed 100.
  EXPECT_EQ(events_.steps(), (std::vector<std::string>{"Downloading 10", "Downloading 20", "Downloading 40",
                                                       "Decompressing 50", "Decompressing 70", "Attaching 80",
                                                       "Merging 90", "Completed 100"}));
  auto payloads = events_.payloads();
  EXPECT_EQ(payloads[0]["message"], "Katalog paketi hazırlanıyor...");
  EXPECT_EQ(payloads[1]["message"], "Sunucudan zstd snapshot indiriliyor...");
  EXPECT_EQ(payloads[6]["message"], "Veriler atomik olarak yerel tablolara işleniyor...");
  // The count is still 0 while merging; the real ones come with the Completed event.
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
  EXPECT_EQ(hosts_.http().paths(), std::vector<std::string>{"/catalog.zst"});
  EXPECT_TRUE(tmp_.empty());

  // Again: the same counts; the catalog data is the snapshot's again, the
  // stock the shop's own.
  exec("UPDATE product_variants SET stock_quantity = 99, cost_price = 1 WHERE id = 'var-a1';"
       "UPDATE product_templates SET name = 'Yerel ad' WHERE id = 'tmpl-a';"
       "UPDATE barcodes SET variant_id = 'var-a2' WHERE barcode = '8680000000011';");
  auto again = import(url_args());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(nlohmann::json::parse(*again)["total_records_imported"], 8);
  // cost_price was set to 1 and comes back as the snapshot's 20000, while the 99 in stock stays.
  EXPECT_EQ(query_text("SELECT stock_quantity || '/' || cost_price FROM product_variants WHERE id = 'var-a1'"),
            "99/20000");
  EXPECT_EQ(query_text("SELECT name FROM product_templates WHERE id = 'tmpl-a'"), "Gömlek A");
  // The barcode had been moved to var-a2, which the snapshot names too, and goes back to var-a1
  // without complaint. The clash test below has it on var-own, which the snapshot lacks, and there
  // the import is refused.
  EXPECT_EQ(query_text("SELECT variant_id FROM barcodes WHERE barcode = '8680000000011'"), "var-a1");
  EXPECT_TRUE(tmp_.empty());
}

// A re-import updates rows in place: stock movements, stock figures and sale
// lines of the catalog's variants stay, and so does every local row the
// snapshot does not name.
TEST_F(BootstrapImportTest, ReimportAfterStockChangesAndASaleKeepsThem) {
  // The values follow the table's column order: the 3 in var-own is its stock_quantity, the figure
  // the later 3+4 starts from.
  exec("INSERT INTO product_templates VALUES ('tmpl-own', 'MDL-OWN', 'Kendi', NULL, NULL, 1, 1000, '[]', 1);"
       "INSERT INTO product_variants VALUES ('var-own', 'tmpl-own', 'SKU-OWN', '{}', 0, NULL, 3, 1);"
       "INSERT INTO barcodes VALUES ('111', 'var-own', 1);");
  hosts_.serve(package_);
  ASSERT_TRUE(import(url_args()));
  ok("record_stock_adjustment", R"({"variantId":"var-a1","delta":-2})");
  ok("record_stock_adjustment", R"({"variantId":"var-own","delta":4})");
  ok("record_sale", one_piece_sale("s1", "var-a2", "8680000000028"));
  // Taken after the changes, so the second import has to keep the shop's figures; writing the
  // snapshot's 5, 6 and 7 back would make the texts differ.
  const std::string before = fingerprint();
  ASSERT_EQ(query_text("SELECT group_concat(stock_quantity, ',') FROM (SELECT stock_quantity FROM product_variants "
                       "ORDER BY id)"),
            "3,5,7,7");  // var-a1 5-2, var-a2 6-1, var-b1, var-own 3+4

  auto r = import(url_args());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(nlohmann::json::parse(*r)["total_records_imported"], 8);
  EXPECT_EQ(fingerprint(), before);
  EXPECT_EQ(count("stock_movements"), 3);
  // The fingerprint has sale lines as a number, so the link of this line to its variant and
  // barcode is read on its own.
  EXPECT_EQ(query_text("SELECT variant_id || '/' || barcode FROM sale_items WHERE sale_id = 's1'"),
            "var-a2/8680000000028");
  EXPECT_EQ(query_text("SELECT variant_id FROM barcodes WHERE barcode = '111'"), "var-own");
}

// A code or SKU that a local row of another id holds, or a barcode the shop
// sells under another product: refused with the code named, nothing
// changed, the local rows kept.
TEST_F(BootstrapImportTest, CodeClashUnderAnotherIdIsRefusedAndRolledBack) {
  const std::string own =
      "INSERT INTO product_templates VALUES ('tmpl-own', 'MDL-OWN', 'Kendi', NULL, NULL, 1, 1000, '[]', 1);"
      "INSERT INTO product_variants VALUES ('var-own', 'tmpl-own', 'SKU-OWN', '{}', 0, NULL, 3, 1);";
  struct Case {
    const char* what;
    std::string local;    // rows in the shop before the import
    std::string package;  // empty: the usual snapshot
    std::string error;
  };
  // The first three cases put one of the snapshot's own codes on a local row with another id:
  // MDL-B on tmpl-x, SKU-A1 on var-old, 8680000000011 on var-own. The last needs no local clash,
  // as t1 and t2 share MDL-D inside the package; its tables carry no UNIQUE constraint, so such a
  // package can be built at all.
  const std::vector<Case> cases{
      {"model code of a local model",
       "INSERT INTO product_templates VALUES ('tmpl-x', 'MDL-B', 'Yerel B', NULL, NULL, 1, 1000, '[]', 1);"
       "INSERT INTO product_variants VALUES ('var-x', 'tmpl-x', 'SKU-X', '{}', 0, NULL, 8, 1);",
       "",
       "Doğrulama Hatası: Katalog paketindeki 'MDL-B' model kodu bu mağazada başka bir modelde kullanılıyor; katalog "
       "değiştirilmedi."},
      {"sku of a local variant",
       "INSERT INTO product_variants VALUES ('var-old', 'tmpl-own', 'SKU-A1', '{}', 1, 2, 50, 1);", "",
       "Doğrulama Hatası: Katalog paketindeki 'SKU-A1' SKU kodu bu mağazada başka bir varyantta kullanılıyor; katalog "
       "değiştirilmedi."},
      {"barcode of a local product",
       "INSERT INTO barcodes VALUES ('8680000000011', 'var-own', 1);", "",
       "Doğrulama Hatası: Katalog paketindeki '8680000000011' barkodu bu mağazada başka bir üründe kullanılıyor; "
       "katalog değiştirilmedi."},
      {"model code twice in the snapshot", "",
       make_package(files_, false,
                    "CREATE TABLE product_templates (id, model_code, name, brand, season, base_price, tax_rate, "
                    "attributes, created_at);"
                    "CREATE TABLE product_variants (id, template_id, sku, attribute_values, cost_price, "
                    "price_override, stock_quantity, created_at);"
                    "CREATE TABLE barcodes (barcode, variant_id, created_at);"
                    "INSERT INTO product_templates VALUES ('t1', 'MDL-D', 'A', NULL, NULL, 1, 1000, '[]', 1);"
                    "INSERT INTO product_templates VALUES ('t2', 'MDL-D', 'B', NULL, NULL, 1, 1000, '[]', 1);"),
       "Doğrulama Hatası: Katalog paketinde 'MDL-D' model kodu birden çok modelde geçiyor; katalog değiştirilmedi."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Barcodes point to variants and variants to models, so the rows go children first. Without
    // this the fixed ids in own would collide with those of the previous case.
    exec("DELETE FROM barcodes; DELETE FROM product_variants; DELETE FROM product_templates;");
    exec(own + c.local);
    // Taken with the clashing local row in place, so equality after the refusal shows both that it
    // stayed and that nothing of the snapshot was kept.
    const std::string before = fingerprint();
    hosts_.serve(c.package.empty() ? package_ : c.package);
    auto r = import(url_args());
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(fingerprint(), before);
    EXPECT_TRUE(tmp_.empty());
  }
}

// Runs the failures through one table: each case serves a body, calls the import and compares the
// error text, the steps reported up to the failure and whether a request was made. One
// fingerprint, taken before the loop, is the measure for all of them.
TEST_F(BootstrapImportTest, FailuresEndTheImportWithTheirTextAndChangeNothing) {
  // The shop already holds the catalog; no failure may touch it.
  hosts_.serve(package_);
  ASSERT_TRUE(import(url_args()));
  exec("INSERT INTO product_templates VALUES ('tmpl-own', 'MDL-OWN', 'Kendi', NULL, NULL, 1, 1000, '[]', 1);");
  const std::string before = fingerprint();

  const std::string shape = "Doğrulama Hatası: Katalog paketi beklenen biçimde değil: ";
  // The barcodes table is left out here so that a case can omit it or add it in a wrong shape.
  // Columns without types pass the layout check, as the duplicate model code case above shows, so
  // each case fails for its own reason.
  const std::string tables =
      "CREATE TABLE product_templates (id, model_code, name, brand, season, base_price, tax_rate, attributes, "
      "created_at);"
      "CREATE TABLE product_variants (id, template_id, sku, attribute_values, cost_price, price_override, "
      "stock_quantity, created_at);";
  const std::string barcodes = "CREATE TABLE barcodes (barcode, variant_id, created_at);";
  // steps ends with the last stage reported before the failure. body and status are what
  // /catalog.zst answers; a case that asks for another path gets its answer from the handlers
  // below.
  struct Case {
    const char* what;
    std::string body;
    int status;
    std::string args;  // "" means the server's address
    std::string error;
    std::vector<std::string> steps;
    bool requested = true;  // the server saw the request
  };
  // Merging 90 goes out before a wrong layout is reported, and even a file that is no database
  // gets this far.
  const std::vector<std::string> to_merge{"Downloading 10", "Downloading 20", "Downloading 40", "Decompressing 50",
                                          "Decompressing 70", "Attaching 80", "Merging 90"};
  const std::vector<std::string> to_decode{"Downloading 10", "Downloading 20", "Downloading 40", "Decompressing 50"};
  // Downloading 40 follows a complete download, so a bad status, a refused redirect or too large a
  // body stops at 20.
  const std::vector<std::string> to_download{"Downloading 10", "Downloading 20"};
  // An address that is refused stops at Downloading 10 and leaves the server's log empty. Limits
  // are tested with one byte too many, the smallest size that must fail. The view named barcodes
  // is reported as a view and not as a missing table, so views are looked for first. A generated
  // column has the right name and still counts as a different layout. The orphan variant has a
  // valid layout, so it is stopped by the foreign key when the rows are written.
  std::vector<Case> cases{
      {"no url", "", 200, "{}", "İç Sistem Hatası: Ne indirme URL'si ne de yerel zst dosyası belirtildi",
       {"Downloading 10"}, false},
      {"null url", "", 200, R"({"downloadUrl":null})",
       "İç Sistem Hatası: Ne indirme URL'si ne de yerel zst dosyası belirtildi", {"Downloading 10"}, false},
      {"blank url", "", 200, R"({"downloadUrl":"   "})", "Doğrulama Hatası: Geçersiz snapshot URL biçimi",
       {"Downloading 10"}, false},
      {"plain http to the catalog host", package_, 200,
       fmt::format(R"({{"downloadUrl":"http://pelvaro.com:{}/catalog.zst"}})", hosts_.http().port()),
       "Doğrulama Hatası: Güvenlik nedeniyle yalnızca pelvaro.com HTTPS katalog paketleri indirilebilir.",
       {"Downloading 10"}, false},
      {"https to another host", package_, 200,
       fmt::format(R"({{"downloadUrl":"{}"}})", hosts_.http().url("localhost", "/catalog.zst")),
       "Doğrulama Hatası: Güvenlik nedeniyle yalnızca pelvaro.com HTTPS katalog paketleri indirilebilir.",
       {"Downloading 10"}, false},
      {"status 404", "x", 404, "", "İç Sistem Hatası: Snapshot sunucusu hata döndürdü: HTTP 404", to_download},
      {"redirect to another host", "", 302, url_args("/elsewhere"),
       "İç Sistem Hatası: Snapshot indirilemedi: izin verilmeyen bir adrese yönlendirildi", to_download},
      {"oversize file", "", 200, url_args("/oversize"), "Doğrulama Hatası: Snapshot boyutu güvenlik sınırını aşıyor.",
       to_download},
      {"zstd bomb", zstd_of_zeros(sync::kMaxUnpackedSnapshotBytes + 1), 200, "",
       "Doğrulama Hatası: Açılan katalog paketi güvenlik boyut sınırını (256 MB) aşıyor.", to_decode},
      {"not zstd", "this is not a zstd stream", 200, "", "IO Hatası: Unknown frame descriptor", to_decode},
      {"truncated zstd", package_.substr(0, package_.size() / 2), 200, "",
       "IO Hatası: zstd akışı eksik: paket yarıda kesilmiş", to_decode},
      {"not sqlite", make_package_of_bytes(files_, "plain text, not a database"), 200, "",
       "SQLite Veritabanı Hatası: Dosya bir veritabanı dosyası değil ya da başı bozulmuş; okunamadı.", to_merge},
      {"no barcodes table", make_package(files_, false, tables), 200, "", shape + "'barcodes' tablosu yok", to_merge},
      {"missing column", make_package(files_, false, tables + "CREATE TABLE barcodes (barcode, variant_id);"), 200,
       "", shape + "'barcodes' tablosunun sütunları beklenenden farklı", to_merge},
      {"extra column", make_package(files_, false, tables + "CREATE TABLE barcodes (barcode, variant_id, created_at, x);"),
       200, "", shape + "'barcodes' tablosunun sütunları beklenenden farklı", to_merge},
      {"generated column",
       make_package(files_, false,
                    tables + "CREATE TABLE barcodes (barcode, variant_id, created_at GENERATED ALWAYS AS (1));"),
       200, "", shape + "'barcodes' tablosunun sütunları beklenenden farklı", to_merge},
      {"a view in place of a table",
       make_package(files_, false, tables + "CREATE VIEW barcodes AS SELECT 1 AS barcode, 2 AS variant_id, 3 AS created_at;"),
       200, "", shape + "'barcodes' görünümü (view) var", to_merge},
      {"a view beside the tables",
       make_package(files_, true, kSnapshotRows + "CREATE VIEW cheap AS SELECT * FROM product_variants;"), 200, "",
       shape + "'cheap' görünümü (view) var", to_merge},
      {"a trigger",
       make_package(files_, true,
                    kSnapshotRows + "CREATE TRIGGER t AFTER INSERT ON barcodes BEGIN SELECT 1; END;"),
       200, "", shape + "'t' tetikleyicisi (trigger) var", to_merge},
      {"another table", make_package(files_, true, kSnapshotRows + "CREATE TABLE extra (x);"), 200, "",
       shape + "beklenmeyen tablo 'extra'", to_merge},
      {"orphan variant",
       make_package(files_, true,
                    "INSERT INTO product_templates VALUES ('tmpl-z', 'MDL-Z', 'Z', NULL, NULL, 1, 1000, '[]', 1);"
                    "INSERT INTO product_variants VALUES ('var-z', 'nowhere', 'SKU-Z', '{}', 0, NULL, 0, 1);"),
       200, "", "SQLite Veritabanı Hatası: Kayıt, bulunmayan bir kayda bağlanıyor ya da başka kayıtlar ona bağlı. Seçilen kayıtların hâlâ var olduğunu kontrol edip yeniden deneyin.", to_merge},
  };
  // The target is refused once the redirect is read, so the log holds the one request for
  // /elsewhere.
  hosts_.http().on("/elsewhere", [&](const httplib::Request&, httplib::Response& res) {
    redirect(res, hosts_.http().url("evil.example", "/catalog.zst"));
  });
  hosts_.http().on("/oversize", [](const httplib::Request&, httplib::Response& res) {
    send_body(res, {.size = sync::kMaxSnapshotDownloadBytes + 1, .piece = 1 << 20});
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The first import and the previous case left events and requests behind, and the checks below
    // expect this case's alone.
    events_.clear();
    hosts_.http().clear_log();
    hosts_.serve(c.body, c.status);
    auto r = import(c.args.empty() ? url_args() : c.args);
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(events_.steps(), c.steps);
    EXPECT_EQ(hosts_.http().requests().size(), c.requested ? 1u : 0u);
    EXPECT_EQ(fingerprint(), before);
    EXPECT_TRUE(tmp_.empty());
  }
  // Nothing stayed attached: a good snapshot still imports.
  hosts_.serve(package_);
  ASSERT_TRUE(import(url_args()));
  EXPECT_EQ(count("product_variants"), 3);
}

TEST_F(BootstrapImportTest, LocalPackageWithoutAppHandleSendsNoEvents) {
  const auto local = files_.path() / "elsewhere.bin";
  write_file(local, package_);
  // Both a URL and a local file are given, and the file wins: the URL is on a host that a download
  // would refuse, yet neither an error nor a request follows.
  auto r = db().write([&](db::Connection& c) {
    return sync::run_catalog_bootstrap(std::string("https://ignored.example/x"), local, nullptr, c);
  });
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(r->total_records_imported, 8u);
  EXPECT_TRUE(events_.steps().empty());
  EXPECT_TRUE(tmp_.empty());
  // The package belongs to the caller and stays, unlike the import's own work files.
  EXPECT_TRUE(std::filesystem::exists(local));
  EXPECT_TRUE(hosts_.http().requests().empty());

  // With a handle, the local branch reports "Downloading 35".
  auto again = db().write([&](db::Connection& c) { return sync::run_catalog_bootstrap({}, local, &events_, c); });
  ASSERT_TRUE(again);
  // A local file gives one Downloading 35 in place of the 20 and 40 of a download.
  EXPECT_EQ(events_.steps(), (std::vector<std::string>{"Downloading 10", "Downloading 35", "Decompressing 50",
                                                       "Decompressing 70", "Attaching 80", "Merging 90",
                                                       "Completed 100"}));
  EXPECT_EQ(events_.payloads()[1]["message"], "Yerel paket okundu.");
}

// The download is no writer job: a write made while it is held goes
// through at once, and the import still merges all of it afterwards.
TEST_F(BootstrapImportTest, WritesGoOnWhileTheCatalogDownloads) {
  // requested tells the test that the download has begun, released lets the handler answer.
  // Between the two the import is stuck in its download, and that is when the write is made.
  std::atomic<bool> released{false};
  std::atomic<bool> requested{false};
  hosts_.http().on("/catalog.zst", [&](const httplib::Request&, httplib::Response& res) {
    requested = true;
    while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    res.set_content(package_, "application/zstd");
  });
  std::thread importer([&] {
    auto r = import(url_args());
    EXPECT_TRUE(r) << r.error();
  });
  while (!requested) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Were the write to wait for the import, the download is let go after 10 s.
  std::thread let_go([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!released && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    released = true;
  });
  auto w = db().write([](db::Connection& c) { return c.exec("INSERT INTO units (id, code, name) VALUES ('u-x', 'X', 'X')"); });
  // Read right after the write returns: released is still false then unless the 10 s ran out
  // first, which would mean that the write had waited for the download.
  const bool held = !released.load();
  // Both threads wait for this flag, let_go directly and importer through the handler, so it is
  // set before the joins.
  released = true;
  let_go.join();
  importer.join();
  // ASSERT_TRUE returns from the test when it fails, and destroying a thread that is still
  // joinable ends the process, so the joins come first.
  ASSERT_TRUE(w) << w.error().display();
  EXPECT_TRUE(held) << "the write was made only after the download";
  EXPECT_EQ(count("units WHERE id = 'u-x'"), 1);
  EXPECT_EQ(count("product_variants"), 3);
  EXPECT_EQ(events_.steps(), (std::vector<std::string>{"Downloading 10", "Downloading 20", "Downloading 40",
                                                       "Decompressing 50", "Decompressing 70", "Attaching 80",
                                                       "Merging 90", "Completed 100"}));
  EXPECT_TRUE(tmp_.empty());
}

}  // namespace
}  // namespace pelvaro::test
