// build/pelvaro-pos --print-csp: the policy a document is served with; its
// script hashes are those openssl gives for the scripts with LF line ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/app_config.hpp"
#include "support/run_process.hpp"

namespace pelvaro::test {
namespace {

namespace fs = std::filesystem;

// Builds the expected policy from openssl's digests, so the program's hashing is not checked
// against itself. The whole text is compared, so the hashes must also come in table order.
TEST(CspHashes, PrintedPolicyMatchesOpensslOverTheBuiltScripts) {
  const shell::AssetDescriptor table = shell::embedded_asset_table();
  const fs::path dist(std::string(table.source_dir));
  std::vector<std::string> expected;
  for (const auto& a : table.assets) {
    if (!a.path.ends_with(".js")) continue;
    // Drops the leading slash, because joining an absolute path would replace dist instead of
    // extending it.
    const fs::path file = dist / std::string(a.path.substr(1));
    // The file name is passed as $0 and not pasted into the command, so spaces or quotes in it do
    // no harm.
    ProcessResult h = run_process(
        {"/bin/sh", "-c", "sed 's/\\r$//' \"$0\" | openssl dgst -sha256 -binary | base64", file.string()});
    ASSERT_EQ(h.exit_code, 0) << h.err;
    std::string digest = h.out;
    while (!digest.empty() && digest.back() == '\n') digest.pop_back();
    expected.push_back("'sha256-" + digest + "'");
  }
  ASSERT_FALSE(expected.empty());
  ProcessResult r = run_process({PELVARO_POS_PATH, "--print-csp", "/index.html"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, shell::content_security_policy(expected) + "\n");
}

TEST(CspHashes, CarriageReturnsDoNotChangeAScriptsHash) {
  // The stand-in front-end keeps one script with CR LF line ends.
  const fs::path worker = fs::path(PELVARO_SOURCE_DIR) / "src/shell/placeholder_dist/service-worker.js";
  ProcessResult raw = run_process({"/bin/sh", "-c", "openssl dgst -sha256 -binary \"$0\" | base64", worker.string()});
  ProcessResult lf = run_process(
      {"/bin/sh", "-c", "sed 's/\\r$//' \"$0\" | openssl dgst -sha256 -binary | base64", worker.string()});
  ASSERT_EQ(raw.exit_code, 0);
  // Proves the file really has CR LF ends; with plain LF both digests would agree and the test
  // would show nothing.
  EXPECT_NE(raw.out, lf.out);
  const shell::AssetDescriptor table = shell::embedded_asset_table();
  // The check above needs just the source file; the table lookup below makes sense only when this
  // front-end is embedded.
  if (!std::string_view(table.source_dir).ends_with("placeholder_dist")) GTEST_SKIP() << "the built front-end is embedded";
  std::string digest = lf.out;
  digest.pop_back();
  bool found = false;
  for (auto h : table.script_hashes) found = found || h == "'sha256-" + digest + "'";
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace pelvaro::test
