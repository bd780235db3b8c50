#pragma once
// A fresh database driven through pelvaro-cli call, one process per command,
// with the answers parsed as JSON (key order kept).
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/books_check.hpp"
#include "support/inspect_db.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro::test {

class CliSession : public ::testing::Test {
 protected:
  // The books the commands leave are whole (support/books_check.hpp), unless
  // the test writes rows of its own.
  void TearDown() override {
    if (check_books_ && std::filesystem::exists(path_)) expect_books_kept(path_);
  }
  void skip_books_check() { check_books_ = false; }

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
  // The record_sale argument of a sale of one line: `quantity` × `unit`
  // kuruş of `variant` (`name`) sold under `barcode`, `vat` inside it.
  static json one_line_sale(const std::string& id, const std::string& method, const std::string& variant,
                            const std::string& name, const std::string& barcode, std::int64_t unit, std::int64_t quantity, std::int64_t rate,
                            std::int64_t vat, const json& account, std::int64_t at) {
    const std::int64_t total = unit * quantity;
    return json{{"sale",
                 {{"id", id},
                  {"receipt_no", "R-" + id},
                  {"total_gross", total},
                  {"total_vat", vat},
                  {"total_discount", 0},
                  {"payment_method", method},
                  {"account_id", account},
                  {"items",
                   {{{"id", id + "-1"},
                     {"variant_id", variant},
                     {"barcode", barcode},
                     {"item_name", name},
                     {"quantity", quantity},
                     {"unit_price", unit},
                     {"vat_rate", rate},
                     {"vat_amount", vat},
                     {"line_total", total}}}},
                  {"created_at", at}}}};
  }

  // A cash, bank or terminal account's balance as the listing shows it.
  std::int64_t cash(const std::string& id) {
    for (const auto& a : ok("erp_list_cash_bank_accounts"))
      if (a["id"] == id) return a["balance"].get<std::int64_t>();
    ADD_FAILURE() << "no cash account " << id;
    return 0;
  }

  // Every current balance is the sum of its postings and the last posting's
  // balance_after; every cash balance is the sum of its movements.
  void balances_match_movements() {
    for (const auto& a : ok("erp_list_accounts", R"({"includeInactive":true})")) {
      const json postings = ok("erp_get_account_statement", json{{"accountId", a["id"]}}.dump());
      std::int64_t sum = 0;
      for (const auto& p : postings) sum += p["debit"].get<std::int64_t>() - p["credit"].get<std::int64_t>();
      EXPECT_EQ(a["current_balance"].get<std::int64_t>(), sum) << a["id"];
      if (!postings.empty()) {
        EXPECT_EQ(postings.back()["balance_after"], a["current_balance"]) << a["id"];
      }
    }
    for (const auto& c : ok("erp_list_cash_bank_accounts")) {
      const std::string id = c["id"];
      EXPECT_EQ(c["balance"].get<std::int64_t>(),
                test::inspect_int(path_,
                                  "SELECT COALESCE(SUM(CASE WHEN trans_type IN ('INCOME', 'TRANSFER_IN') THEN amount "
                                  "ELSE -amount END), 0) FROM cash_bank_transactions WHERE account_id = '" + id + "'"))
          << id;
    }
  }

  TempDir dir_;
  std::string path_ = dir_.file("cli.db");
  bool check_books_ = true;
};

}  // namespace pelvaro::test
