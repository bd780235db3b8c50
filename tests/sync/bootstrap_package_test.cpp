// Packing and unpacking catalog packages.
#include <gtest/gtest.h>

#include "sync/bootstrap_support.hpp"

namespace pelvaro::test {
namespace {

// Writes files into a temporary folder, packs and unpacks them through sync, and compares the
// bytes or the exact error text. pattern makes the input the same on every run, so a failure can
// be repeated. The tests share no state: each one that touches files has its own TempDir.
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  // Only the low 13 bits of the product reach the byte, so the sequence repeats every 8192 bytes:
  // index 0 gives 0, index 1 gives 7919 >> 5 = 247.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7919) >> 5);
  return s;
}

TEST(BootstrapPackageTest, RoundTripKeepsEveryByte) {
  TempDir dir;
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{8192}, std::size_t{300'001}}) {
    SCOPED_TRACE(size);
    const std::string bytes = pattern(size);
    write_file(dir.path() / "src", bytes);
    ASSERT_TRUE(sync::compress_catalog_package(dir.path() / "src", dir.path() / "pkg.zst"));
    auto r = sync::decompress_catalog_package(dir.path() / "pkg.zst", dir.path() / "out");
    ASSERT_TRUE(r) << r.error().display();
    EXPECT_EQ(read_file(dir.path() / "out"), bytes);
  }
}

TEST(BootstrapPackageTest, UnpackedSizeCapAndBadInput) {
  TempDir dir;
  const std::string bytes = pattern(100'000);
  write_file(dir.path() / "src", bytes);
  ASSERT_TRUE(sync::compress_catalog_package(dir.path() / "src", dir.path() / "pkg.zst"));
  const std::string packed = read_file(dir.path() / "pkg.zst");
  // Three bytes off the end keep a valid start, so this meets the cut-off error and not the one
  // for junk.
  write_file(dir.path() / "short.zst", packed.substr(0, packed.size() - 3));
  write_file(dir.path() / "junk.zst", "definitely not zstd");
  struct Case {
    const char* package;
    std::uint64_t cap;
    std::string error;  // empty: accepted
  };
  // The cap is inclusive: 100'000 bytes pass at 100'000 and fail at 99'999.
  const std::vector<Case> cases{
      {"pkg.zst", 100'000, ""},
      {"pkg.zst", 99'999, "Doğrulama Hatası: Açılan katalog paketi güvenlik boyut sınırını (256 MB) aşıyor."},
      {"short.zst", 100'000, "IO Hatası: zstd akışı eksik: paket yarıda kesilmiş"},
      {"junk.zst", 100'000, "IO Hatası: Unknown frame descriptor"},
      {"absent.zst", 100'000, "IO Hatası: böyle bir dosya ya da klasör yok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.package) + " " + std::to_string(c.cap));
    // Without this, output from an earlier case could pass for this one's.
    std::filesystem::remove(dir.path() / "out");
    auto r = sync::decompress_catalog_package(dir.path() / c.package, dir.path() / "out", c.cap);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << r.error().display();
      EXPECT_EQ(read_file(dir.path() / "out"), bytes);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().display(), c.error);
    }
  }
  // An oversized output leaves no file behind.
  ASSERT_FALSE(sync::decompress_catalog_package(dir.path() / "pkg.zst", dir.path() / "out", 10));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out"));
}

TEST(BootstrapPackageTest, TheRealCapIs256MiB) {
  // 256 * 1024 * 1024; the download limit below is 100 * 1024 * 1024.
  EXPECT_EQ(sync::kMaxUnpackedSnapshotBytes, 268'435'456u);
  EXPECT_EQ(sync::kMaxSnapshotDownloadBytes, 104'857'600u);
}

}  // namespace
}  // namespace pelvaro::test
