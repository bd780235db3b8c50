// libFuzzer target for catalog packages from the download: the input is the
// package (a zstd stream) or, when it does not start with the zstd magic, the
// unpacked SQLite file itself, which is merged into a migrated database the
// way the bootstrap does (schema check of the attached file, then the merge).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "db/connection.hpp"
#include "db/migrations.hpp"
#include "db/pragmas.hpp"
#include "sync/bootstrap.hpp"
#include "sync/catalog_merge.hpp"

namespace fs = std::filesystem;
using namespace pelvaro;

namespace {

struct Scratch {
  fs::path dir;
  db::Connection conn;
};

Scratch& scratch() {
  static Scratch* s = [] {
    auto* x = new Scratch;
    char tmpl[] = "/tmp/pelvaro-catalog-fuzz-XXXXXX";
    x->dir = ::mkdtemp(tmpl);
    auto conn = db::Connection::open((x->dir / "main.db").string());
    if (!conn || !db::apply_connection_pragmas(*conn) || !db::run_migrations(*conn)) std::abort();
    x->conn = std::move(*conn);
    return x;
  }();
  return *s;
}

void write_file(const fs::path& p, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Scratch& s = scratch();
  const fs::path package = s.dir / "package.zst";
  const fs::path unpacked = s.dir / "package.db";
  std::error_code ec;
  fs::remove(unpacked, ec);
  const bool zstd = size >= 4 && data[0] == 0x28 && data[1] == 0xB5 && data[2] == 0x2F && data[3] == 0xFD;
  if (zstd) {
    write_file(package, data, size);
    if (!sync::decompress_catalog_package(package, unpacked, 8u << 20)) return 0;
  } else {
    write_file(unpacked, data, size);
  }
  (void)sync::merge_catalog_snapshot(s.conn, unpacked);
  // Whatever the package held, the connection goes on working.
  if (s.conn.in_transaction() || !s.conn.exec("SELECT count(*) FROM product_variants")) {
    std::fprintf(stderr, "catalog_package_fuzz: connection left unusable\n");
    std::abort();
  }
  return 0;
}
