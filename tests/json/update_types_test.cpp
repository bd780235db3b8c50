/*
 * Checks the update and bootstrap records against fixed JSON text in both directions. Going out,
 * each record passes through json::to_json and the whole string is compared; coming in,
 * json::read_straight gives either a ReleaseManifest, compared by its fields, or an error,
 * compared by its text. The cases sit in tables that are walked in one pass, so a failed EXPECT
 * prints its case and the loop goes on. An ASSERT stops the test instead, which keeps an absent
 * result from being dereferenced.
 */
#include "json/types/update_types.hpp"

#include <gtest/gtest.h>

#include <string>

#include "json/json.hpp"

namespace pelvaro {
namespace {

// Comparing whole strings fixes key order, key spelling and the lack of white space together. The
// update records use camelCase keys, while BootstrapProgress keeps snake_case ones such as
// duration_ms. An unset optional is written as null under its key, not left out.
TEST(UpdateTypes, WrittenRecordsUseTheirKeysInOrder) {
  struct Case {
    const char* what;
    std::string written;
    std::string expected;
  };
  // The size 18446744073709551615 is 2^64 - 1: passed through a signed integer or a double on its
  // way out, it would not keep these digits. The three import counters that BootstrapProgress is
  // not given come out as 0, not null.
  const Case cases[] = {
      {"UpdateCheckResult without optional values",
       json::to_json(UpdateCheckResult{.current_version = "1.0.4", .latest_version = "1.0.5",
                                       .update_available = true, .download_url = "https://dl/x.exe",
                                       .sha256 = "abc"}),
       R"({"currentVersion":"1.0.4","latestVersion":"1.0.5","updateAvailable":true,"downloadUrl":"https://dl/x.exe",)"
       R"("sha256":"abc","sizeBytes":null,"publishedAt":null,"releaseNotes":null,"mandatory":false})"},
      {"UpdateCheckResult full",
       json::to_json(UpdateCheckResult{.current_version = "1.0.4", .latest_version = "1.0.4",
                                       .update_available = false, .download_url = "u", .sha256 = "s",
                                       .size_bytes = 18446744073709551615ULL, .published_at = "2024-05-01",
                                       .release_notes = "Düzeltmeler", .mandatory = true}),
       R"({"currentVersion":"1.0.4","latestVersion":"1.0.4","updateAvailable":false,"downloadUrl":"u",)"
       R"("sha256":"s","sizeBytes":18446744073709551615,"publishedAt":"2024-05-01","releaseNotes":"Düzeltmeler",)"
       R"("mandatory":true})"},
      {"UpdateProgress",
       json::to_json(UpdateProgress{.stage = "downloading", .downloaded_bytes = 500000, .total_bytes = 1000000,
                                    .percent = 50}),
       R"({"stage":"downloading","downloadedBytes":500000,"totalBytes":1000000,"percent":50})"},
      {"BootstrapProgress",
       json::to_json(BootstrapProgress{.stage = BootstrapStage::Decompressing, .percent = 35,
                                       .message = "Açılıyor…", .duration_ms = 12.25}),
       R"({"stage":"Decompressing","percent":35,"message":"Açılıyor…","templates_imported":0,)"
       R"("variants_imported":0,"barcodes_imported":0,"duration_ms":12.25})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.expected) << c.what;

  // A stage is written as its enumerator's name in quotes, so renaming an enumerator changes the
  // text that readers see.
  const std::pair<BootstrapStage, const char*> stages[] = {
      {BootstrapStage::Idle, "\"Idle\""},           {BootstrapStage::Downloading, "\"Downloading\""},
      {BootstrapStage::Decompressing, "\"Decompressing\""}, {BootstrapStage::Attaching, "\"Attaching\""},
      {BootstrapStage::Merging, "\"Merging\""},     {BootstrapStage::Completed, "\"Completed\""},
      {BootstrapStage::Failed, "\"Failed\""},
  };
  for (auto [stage, text] : stages) EXPECT_EQ(json::to_json(stage), text);
}

TEST(UpdateTypes, ManifestReadsStraight) {
  // The `channel` key belongs to no field: it is skipped together with its nested object. The
  // optional keys that are absent leave their members as in a manifest built from the three
  // required ones.
  auto minimal = json::read_straight<ReleaseManifest>(
      R"({"version":"v1.0.5","url":"https://dl/x.exe","sha256":"ABC","channel":{"name":"stable"}})");
  ASSERT_TRUE(minimal) << minimal.error();
  EXPECT_EQ(*minimal, (ReleaseManifest{.version = "v1.0.5", .url = "https://dl/x.exe", .sha256 = "ABC"}));

  // Line breaks and indents between tokens, and the newline after the closing brace, are accepted.
  auto full = json::read_straight<ReleaseManifest>(
      "{\n  \"version\": \"1.0.5\",\n  \"url\": \"u\",\n  \"sha256\": \"s\",\n  \"size\": 1000000,\n"
      "  \"publishedAt\": \"2024-05-01\",\n  \"releaseNotes\": \"Notlar\",\n  \"mandatory\": true\n}\n");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->size, 1000000u);
  EXPECT_EQ(full->published_at, "2024-05-01");
  EXPECT_EQ(full->release_notes, "Notlar");
  EXPECT_EQ(full->mandatory, true);

  // A manifest may also come as an array, its values taken by position. A null stands for an
  // optional without a value, but its place must be there: the six-element array below is refused.
  auto array = json::read_straight<ReleaseManifest>(R"(["1.0.5","u","s",null,null,null,false])");
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->mandatory, false);
  EXPECT_EQ(array->size, std::nullopt);

  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"version":"1","url":"u","version":"2","sha256":"s"})", "duplicate field `version` at line 1 column 34"},
      {"{\"version\":\"1\",\n\"url\":\"u\",\n\"sha256\":\"s\",\"mandatory\":\"true\"}",
       "invalid type: string \"true\", expected a boolean at line 3 column 31"},
      {R"({"version":"1","url":"u","sha256":"s","size":1.5e6})",
       "invalid type: floating point `1500000.0`, expected u64 at line 1 column 50"},
      {R"({"version":"1","url":"u","sha256":"s","size":-1})",
       "invalid value: integer `-1`, expected u64 at line 1 column 47"},
      {R"({"version":"1","url":"u"})", "missing field `sha256` at line 1 column 25"},
      {R"(["1","u","s",null,null,null])", "invalid length 6, expected struct ReleaseManifest with 7 elements at line 1 column 28"},
      {R"("1.0.5")", "invalid type: string \"1.0.5\", expected struct ReleaseManifest at line 1 column 7"},
  };
  for (const auto& c : cases) {
    auto r = json::read_straight<ReleaseManifest>(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.error) << c.text;
  }
  // Malformed text: the reader's own wording, with the place it stopped.
  auto broken = json::read_straight<ReleaseManifest>("{\"version\":\"1\",\n\"url\" \"u\"}");
  ASSERT_FALSE(broken);
  // The colon after "url" is absent, on the second line. Just the line is checked, so the reader
  // may change its wording or its column without breaking this test.
  EXPECT_NE(broken.error().find(" at line 2 column "), std::string::npos) << broken.error();
}

}  // namespace
}  // namespace pelvaro
