#include "core/cli.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "db/database.hpp"

namespace pelvaro::core {
namespace {

constexpr const char* kUsage =
    "kullanım: pelvaro-cli [--db YOL] migrate | commands | call AD [JSON] | serve [--seconds N]\n";
constexpr int kStartupFailure = 101;

struct CliArgs {
  std::optional<std::string> db_path;
  std::vector<std::string> rest;
};

CliArgs parse_args(int argc, char** argv) {
  CliArgs args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--db" && i + 1 < argc) {
      args.db_path = argv[++i];
    } else {
      args.rest.push_back(std::move(a));
    }
  }
  return args;
}

int start_failure(const db::DbError& err) {
  fmt::print(stderr, "Pelvaro SQLite veritabanı motoru başlatılamadı: {}\n", err.debug());
  return kStartupFailure;
}

}  // namespace

int cli_main(int argc, char** argv) {
  CliArgs args = parse_args(argc, argv);
  if (args.rest.empty()) {
    fputs(kUsage, stderr);
    return 2;
  }
  const std::string& verb = args.rest[0];
  std::string path = args.db_path ? *args.db_path : db::resolve_database_path();
  if (verb == "migrate") {
    auto opened = db::open_database(path);
    if (!opened) return start_failure(opened.error());
    opened->close();
    return 0;
  }
  fputs(kUsage, stderr);
  return 2;
}

}  // namespace pelvaro::core
