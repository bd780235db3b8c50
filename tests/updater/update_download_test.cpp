// download_and_install_update up to the hand-over: limits, digest, work
// folder and progress events.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "support/core_fixture.hpp"
#include "update_server.hpp"
#include "updater/update_install.hpp"

namespace pelvaro::test {
namespace {

constexpr std::uint64_t kLimit = 209'715'200;

class UpdateDownloadTest : public CoreFixture {
 protected:
  std::string run() {
    auto r = updater::download_and_install_update(app_events_);
    return r ? (*r ? "true" : "false") : r.error();
  }
  PrivateTmpdir tmp_;
  UpdateServer server_;
  UpdateApp app_events_;
  NoRestart no_restart_;
};

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(UpdateDownloadTest, FailuresLeaveNoWorkFolder) {
  HttpsServer& http = server_.http();
  const std::string bytes(5000, 'p');
  const std::string digest = sha256_hex(bytes);
  auto serve = [&](std::string path, BodyPlan plan) {
    http.on(path, [plan](const httplib::Request&, httplib::Response& res) { send_body(res, plan); });
  };
  serve("/files/setup.run", {.size = 5000, .fill = 'p'});
  serve("/files/declared-over", {.size = kLimit + 1});
  http.on("/files/declared-limit-cut", [](const httplib::Request&, httplib::Response& res) {
    // Announces exactly the limit, then breaks off after the first piece.
    res.set_content_provider(kLimit, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;
      return sink.write(std::string(1000, 'x').data(), 1000);
    });
  });
  http.on("/files/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  http.on("/files/to-evil", [](const httplib::Request&, httplib::Response& res) {
    redirect(res, "https://evil.example/files/setup.run");
  });
  http.on("/files/to-http", [](const httplib::Request&, httplib::Response& res) {
    redirect(res, "http://download.pelvaro.com/files/setup.run");
  });
  auto at = [](std::string path) { return "https://download.pelvaro.com" + path; };

  struct Case {
    const char* what;
    ManifestPlan manifest;
    std::string answer;  // or its start when it ends in ": "
  };
  const Case cases[] = {
      {"same version", {.version = "V1.0.4", .sha256 = digest}, "Uygulamanız zaten güncel."},
      {"older version", {.version = "1.0.3", .sha256 = digest}, "Uygulamanız zaten güncel."},
      {"digest differs", {.sha256 = sha256_hex("başka")},
       "SHA-256 bütünlük doğrulaması başarısız oldu; kurulum iptal edildi."},
      {"manifest refused", {.url = "https://evil.example/files/setup.run", .sha256 = digest},
       "Güvenilmeyen güncelleme sunucusu engellendi."},
      {"status", {.url = at("/files/missing"), .sha256 = digest}, "Güncelleme indirme hatası (HTTP 404 Not Found)."},
      {"redirect to another host", {.url = at("/files/to-evil"), .sha256 = digest},
       "Güncelleme paketi indirilemedi: Güvenilmeyen yönlendirme hedefi engellendi."},
      {"redirect to http", {.url = at("/files/to-http"), .sha256 = digest},
       "Güncelleme paketi indirilemedi: Güvenilmeyen yönlendirme hedefi engellendi."},
      {"Content-Length over the limit", {.url = at("/files/declared-over"), .sha256 = digest},
       "Güncelleme paketi izin verilen maksimum boyutu aşıyor."},
      {"Content-Length at the limit is accepted", {.url = at("/files/declared-limit-cut"), .sha256 = digest},
       "İndirme akışı kesildi: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server_.manifest(manifest_json(c.manifest));
    http.clear_log();
    const std::string answer = run();
    if (c.answer.ends_with(": ")) {
      EXPECT_TRUE(answer.starts_with(c.answer) && answer.size() > c.answer.size()) << answer;
    } else {
      EXPECT_EQ(answer, c.answer);
    }
    EXPECT_TRUE(tmp_.entries("pelvaro-upd-").empty());
    if (c.answer == "Uygulamanız zaten güncel.") {
      EXPECT_EQ(http.paths(), std::vector<std::string>{"/downloads/latest.json"});
    }
  }
  // Nothing was handed over, so nothing asked to exit; the up-to-date runs sent no event.
  EXPECT_TRUE(app_events_.exits().empty());
  EXPECT_EQ(app_events_.events().front(),
            R"(app-update-progress {"stage":"downloading","downloadedBytes":0,"totalBytes":0,"percent":0})");

  // Through the command row, as the pages call it.
  server_.manifest(manifest_json({.sha256 = sha256_hex("başka")}));
  EXPECT_EQ(fails("download_and_install_update"), "SHA-256 bütünlük doğrulaması başarısız oldu; kurulum iptal edildi.");
  EXPECT_TRUE(tmp_.entries("pelvaro-upd-").empty());
}

TEST_F(UpdateDownloadTest, ManifestSizeWithoutContentLengthIsTheDeclaredTotal) {
  server_.http().on("/files/setup.run", [](const httplib::Request&, httplib::Response& res) {
    send_body(res, {.size = 10, .content_length = false, .chunked = true});
  });
  server_.manifest(manifest_json({.sha256 = sha256_hex(std::string(10, 'x')),
                                  .extra = fmt::format(R"(,"size":{})", kLimit + 1)}));
  EXPECT_EQ(run(), "Güncelleme paketi izin verilen maksimum boyutu aşıyor.");
  EXPECT_TRUE(tmp_.entries("pelvaro-upd-").empty());
}

TEST_F(UpdateDownloadTest, ABodyGrowingPastTheLimitIsCutOff) {
  // No Content-Length, no declared size: only the running total stops it.
  server_.http().on("/files/setup.run", [](const httplib::Request&, httplib::Response& res) {
    send_body(res, {.size = kLimit + 256 * 1024, .content_length = false, .piece = 256 * 1024});
  });
  server_.manifest(manifest_json({.sha256 = sha256_hex("x")}));
  EXPECT_EQ(run(), "Güncelleme paketi güvenlik boyut sınırını aştı.");
  EXPECT_TRUE(tmp_.entries("pelvaro-upd-").empty());
  EXPECT_EQ(app_events_.events().size(), 1u);  // only the opening "downloading" at 0
}

TEST_F(UpdateDownloadTest, ProgressRunsFromDownloadingThroughVerifyingToInstalling) {
  struct Case {
    const char* what;
    BodyPlan body;
    std::string extra;             // manifest members
    std::uint64_t expected_total;  // in the "downloading" events
    bool percent_steps;            // "downloading" events beyond the first
  };
  const Case cases[] = {
      {"Content-Length", {.size = 1'000'000, .bytes = "pelvaro", .piece = 16 * 1024}, R"(,"size":5)", 1'000'000, true},
      {"declared size only", {.size = 300'000, .content_length = false, .chunked = true, .piece = 8 * 1024},
       R"(,"size":300000)", 300'000, true},
      {"longer than declared", {.size = 200'000, .content_length = false, .piece = 8 * 1024}, R"(,"size":100000)",
       100'000, true},
      {"no known total", {.size = 70'000, .content_length = false, .chunked = true}, "", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UpdateApp app;
    std::string bytes(c.body.size, c.body.fill);
    if (!c.body.bytes.empty()) {
      for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = c.body.bytes[i % c.body.bytes.size()];
    }
    server_.http().on("/files/setup.run",
                      [plan = c.body](const httplib::Request&, httplib::Response& res) { send_body(res, plan); });
    std::string upper = sha256_hex(bytes);
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    server_.manifest(manifest_json({.sha256 = " " + upper + " ", .extra = c.extra}));
    auto answer = updater::download_and_install_update(app);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE(*answer);

    auto events = app.events();
    ASSERT_GE(events.size(), 3u);
    std::vector<nlohmann::json> payloads;
    for (const auto& e : events) {
      ASSERT_TRUE(e.starts_with("app-update-progress ")) << e;
      payloads.push_back(nlohmann::json::parse(e.substr(20)));
    }
    const std::uint64_t n = bytes.size();
    const std::uint64_t declared = c.extra.empty() ? 0 : payloads[0]["totalBytes"].get<std::uint64_t>();
    EXPECT_EQ(payloads.front(), nlohmann::json::parse(fmt::format(
                                    R"({{"stage":"downloading","downloadedBytes":0,"totalBytes":{},"percent":0}})", declared)));
    int last = 0;
    for (std::size_t i = 1; i + 2 < payloads.size(); ++i) {
      EXPECT_EQ(payloads[i]["stage"], "downloading");
      EXPECT_EQ(payloads[i]["totalBytes"], c.expected_total);
      const int p = payloads[i]["percent"].get<int>();
      EXPECT_GT(p, last);
      EXPECT_LE(p, 99);
      last = p;
    }
    EXPECT_EQ(payloads.size() > 3, c.percent_steps);
    if (c.percent_steps) {
      EXPECT_EQ(last, 99);
    }
    EXPECT_EQ(events[events.size() - 2],
              fmt::format(R"(app-update-progress {{"stage":"verifying","downloadedBytes":{0},"totalBytes":{0},"percent":99}})", n));
    EXPECT_EQ(events.back(),
              fmt::format(R"(app-update-progress {{"stage":"installing","downloadedBytes":{0},"totalBytes":{0},"percent":100}})", n));
    EXPECT_EQ(app.exits(), std::vector<std::string>{"0 after 350 ms"});

    // The verified installer waits in an owner-only folder for the script.
    auto folders = tmp_.entries("pelvaro-upd-");
    ASSERT_EQ(folders.size(), 1u);
    const auto folder = tmp_.path() / folders[0];
    EXPECT_EQ(folders[0].size(), std::string("pelvaro-upd-").size() + 6);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(read_file(folder / "Pelvaro-POS-Update-Setup.run"), bytes);
    std::filesystem::remove_all(folder);
  }
}

}  // namespace
}  // namespace pelvaro::test
