// The embedded front-end as the web views get it.
#include <gtest/gtest.h>

#include "shell/app_config.hpp"
#include "shell/asset_serving.hpp"

namespace pelvaro::shell {
namespace {

// Fixture over the embedded asset table, built anew for each test. Expected bodies come from the
// same provider the serving code reads, so the path test checks which file is chosen and not fixed
// contents.
class AssetServing : public ::testing::Test {
 protected:
  AssetProvider assets{embedded_asset_table()};

  // Takes the first script in table order, so no test depends on a built file's name. An empty
  // string means there is none; the path test stops on that, since its script rows would then mean
  // "" and "/".
  std::string first_script() const {
    for (const auto& a : assets.table().assets) {
      if (a.path.starts_with("/assets/") && a.path.ends_with(".js")) return std::string(a.path);
    }
    return {};
  }
};

TEST_F(AssetServing, PathsGiveTheirFileOrTheEntryDocument) {
  const std::string script = first_script();
  ASSERT_FALSE(script.empty());
  const std::string index = *assets.get("/index.html");
  struct Case {
    std::string path;
    std::string key;
  };
  // A path that names no file still answers 200 with the entry document, even one ending in .webp.
  // One trailing slash is forgiven: script + "/" gives the script itself.
  const std::vector<Case> cases = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/pos", "/index.html"},
      {"/pos/", "/index.html"},
      {script, script},
      {script + "/", script},
      {"/guide/missing.webp", "/index.html"},
      {"%2e%2e/x", "/index.html"},
      {"/%2e%2e/%2e%2e/etc/passwd", "/index.html"},
      {"/../../etc/passwd", "/index.html"},
      {"//", "/index.html"},
      {"/index%00.html", "/index.html"},
      {"/" + std::string(10000, 'a'), "/index.html"},
      {"/" + std::string(10000, '/'), "/index.html"},
      {"/%69ndex.html", "/index.html"},
  };
  for (const auto& c : cases) {
    AssetResponse r = serve_asset(assets, c.path);
    // The messages cut the path at 40 characters because two rows are 10001 characters long.
    EXPECT_EQ(r.status, 200) << c.path.substr(0, 40);
    EXPECT_EQ(r.key, c.key) << c.path.substr(0, 40);
    EXPECT_EQ(r.body, *assets.get(c.key)) << c.path.substr(0, 40);
  }
  EXPECT_EQ(serve_asset(assets, "/nope").body, index);
}

TEST_F(AssetServing, DocumentsCarryThePolicyWithTheScriptHashes) {
  AssetResponse page = serve_asset(assets, "/");
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  ASSERT_EQ(page.headers.size(), 1u);
  EXPECT_EQ(page.headers[0].first, "Content-Security-Policy");
  std::vector<std::string> hashes = assets.csp_hashes("/index.html");
  ASSERT_FALSE(hashes.empty());
  EXPECT_EQ(page.headers[0].second, content_security_policy(hashes));
  // The line above builds its expectation with the same function, so it would still pass if that
  // function dropped its hashes. This one pins the first hash right after 'self'.
  EXPECT_NE(page.headers[0].second.find("script-src 'self' " + hashes[0]), std::string::npos);

  AssetResponse script = serve_asset(assets, first_script());
  EXPECT_EQ(script.content_type, "text/javascript; charset=utf-8");
  EXPECT_TRUE(script.headers.empty());
}

TEST_F(AssetServing, ThePolicyTextKeepsItsShape) {
  const std::string p = content_security_policy({"'sha256-A'", "'sha256-B'"});
  // A search back from position 0 can match at the very start alone, so this is a prefix test.
  EXPECT_EQ(p.rfind("default-src 'self'; script-src 'self' 'sha256-A' 'sha256-B'; style-src 'self' 'unsafe-inline' ", 0),
            0u)
      << p;
  EXPECT_NE(p.find("; img-src 'self' asset: http://asset.localhost https://asset.localhost data: blob: https:; "),
            std::string::npos);
  EXPECT_NE(p.find("; connect-src 'self' ipc: http://ipc.localhost https://ipc.localhost http://127.0.0.1:4040 "),
            std::string::npos);
  EXPECT_TRUE(p.ends_with(";"));
  EXPECT_FALSE(p.ends_with(";;"));
}

TEST_F(AssetServing, OnlyOurOriginIsServed) {
  EXPECT_EQ(app_origin_path("pelvaro://localhost/"), "/");
  EXPECT_EQ(app_origin_path("pelvaro://localhost"), "/");
  EXPECT_EQ(app_origin_path("pelvaro://localhost/pos?x=1#/y"), "/pos");
  // The host has to match whole: localhost.evil begins with the right name and is still refused.
  EXPECT_EQ(app_origin_path("pelvaro://localhost.evil/"), std::nullopt);
  EXPECT_EQ(app_origin_path("pelvaro://other/"), std::nullopt);
  EXPECT_EQ(app_origin_path("https://localhost/"), std::nullopt);
}

TEST_F(AssetServing, ContentTypesByName) {
  EXPECT_EQ(content_type_for("/a.css"), "text/css; charset=utf-8");
  EXPECT_EQ(content_type_for("/guide/pos.webp"), "image/webp");
  EXPECT_EQ(content_type_for("/favicon.ico"), "image/x-icon");
  EXPECT_EQ(content_type_for("/manifest.json"), "application/json");
  EXPECT_EQ(content_type_for("/x.bin"), "application/octet-stream");
}

}  // namespace
}  // namespace pelvaro::shell
