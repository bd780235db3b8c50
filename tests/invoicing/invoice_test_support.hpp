/*
 * Gives the invoice tests a common starting state and short ways to build payloads. Each test
 * begins with two products, a customer and a supplier, both at zero balance and limit. line() and
 * invoice() fill in the whole payload, args() wraps it for the command, and save() sends it and
 * returns the id.
 */
#pragma once
// Accounts, products and payloads for the invoice tests.
#include <nlohmann/json.hpp>

#include <string>

#include "support/catalog_seed.hpp"
#include "support/core_fixture.hpp"

namespace pelvaro::test {

class InvoiceFixture : public CoreFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first, because the inserts below need its database.
    CoreFixture::SetUp();
    exec(product_sql({.id = "p1", .code = "KOD-1", .name = "Gömlek"}));
    exec(product_sql({.id = "p2", .code = "KOD-2", .name = "Pantolon"}));
    add_account("acc-c", "Müşteri A", 0, 0);
    add_account("acc-s", "Tedarikçi B", 0, 0, "SUPPLIER");
  }

  void add_account(const std::string& id, const std::string& name, std::int64_t limit, std::int64_t balance,
                   const std::string& type = "CUSTOMER") {
    // Values go into the SQL as plain text, so an apostrophe in a name would break the statement.
    exec(fmt::format("INSERT INTO accounts (id, account_type, code, name, credit_limit, current_balance, created_at) "
                     "VALUES ('{}', '{}', 'C-{}', '{}', {}, {}, 1700000000)",
                     id, type, id, name, limit, balance));
  }

  // The price includes VAT, and rates are in hundredths of a percent: the default 1800 is 18 %.
  static nlohmann::json line(const std::string& product, std::int64_t price, double qty = 1, std::int64_t disc = 0,
                             std::int64_t tax = 1800) {
    return {{"product_id", product}, {"variant_id", nullptr}, {"quantity", qty},
            {"unit_price", price},   {"discount_rate", disc}, {"tax_rate", tax},
            {"title_snapshot", nullptr}, {"code_snapshot", nullptr}, {"barcode_snapshot", nullptr}};
  }

  static nlohmann::json invoice(const std::string& type, const std::string& no, const std::string& account,
                                nlohmann::json items, std::int64_t date = 1735732800 /* 2025-01-01 12:00 */) {
    return {{"invoice_type", type}, {"invoice_no", no},   {"account_id", account}, {"warehouse_id", "wh-02"},
            {"issue_date", date},   {"due_date", nullptr}, {"notes", nullptr},      {"items", std::move(items)}};
  }

  static std::string args(const nlohmann::json& payload) { return nlohmann::json{{"payload", payload}}.dump(); }

  // Saves and returns the new invoice id.
  std::string save(const nlohmann::json& payload) {
    return nlohmann::json::parse(ok("erp_save_invoice", args(payload))).get<std::string>();
  }
};

}  // namespace pelvaro::test
