#pragma once
// A fresh database driven through pelvaro-cli call, one process per command,
// with the answers parsed as JSON (key order kept).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro::test {

class CliSession : public ::testing::Test {
 protected:
  using json = nlohmann::ordered_json;

  // The printed answer of a command that must succeed.
  json ok(const std::string& name, const std::string& args = "{}") {
    auto r = run_cli(path_, {"call", name, args});
    EXPECT_EQ(r.exit_code, 0) << name << " " << args << ": " << r.out << r.err;
    return json::parse(r.out, nullptr, /*allow_exceptions=*/false);
  }
  // The printed message of a command that must fail.
  std::string fails(const std::string& name, const std::string& args) {
    auto r = run_cli(path_, {"call", name, args});
    EXPECT_EQ(r.exit_code, 1) << name << " " << args << ": " << r.out << r.err;
    while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r.out;
  }
  // A cash, bank or terminal account's balance as the listing shows it.
  std::int64_t cash(const std::string& id) {
    for (const auto& a : ok("erp_list_cash_bank_accounts"))
      if (a["id"] == id) return a["balance"].get<std::int64_t>();
    ADD_FAILURE() << "no cash account " << id;
    return 0;
  }

  TempDir dir_;
  std::string path_ = dir_.file("cli.db");
};

}  // namespace pelvaro::test
