#pragma once
// A started core with a small catalog, current accounts and helpers to build
// and record sales the way the till sends them.
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "json/types/sale_types.hpp"
#include "support/core_fixture.hpp"

namespace pelvaro::test {

class SaleFixture : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // Model t1 is also a product, so invoice lines of its variants name it;
    // sp1 is a simple product without a stock row.
    exec(R"sql(
      INSERT INTO product_templates (id, model_code, name, base_price, tax_rate, attributes, created_at)
        VALUES ('t1', 'M1', 'Gömlek', 354, 2000, '[]', 0);
      INSERT INTO products (id, product_type, code, name, unit_id, vat_rate, sale_price, created_at) VALUES
        ('t1', 'VARIANT', 'M1', 'Gömlek', 'unit-adet', 2000, 354, 0),
        ('sp1', 'SIMPLE', 'SP1', 'Çorap', 'unit-adet', 1000, 110, 0);
      INSERT INTO product_variants (id, template_id, sku, attribute_values, stock_quantity, created_at) VALUES
        ('v1', 't1', 'M1-S', '{}', 10, 0),
        ('v2', 't1', 'M1-M', '{}', 10, 0);
      INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) VALUES
        ('ws1', 'wh-01', 't1', 'v1', 10, 0),
        ('ws2', 'wh-01', 't1', 'v2', 10, 0),
        ('ws3', 'wh-02', 't1', 'v1', 10, 0);
      INSERT INTO accounts (id, account_type, code, name, credit_limit, current_balance, is_active, created_at) VALUES
        ('acc-1', 'CUSTOMER', 'C1', 'Ayşe Yılmaz', 500, 300, 1, 0),
        ('acc-off', 'CUSTOMER', 'C2', 'Kapalı Cari', 0, 0, 0, 0),
        ('acc-free', 'CUSTOMER', 'C3', 'Limitsiz Cari', 0, 0, 1, 0);
    )sql");
  }

  static SaleItemRecord line(std::string id, std::string variant, std::int64_t quantity, std::int64_t unit_price,
                             std::int64_t vat_amount, std::int64_t line_total, std::int64_t vat_rate = 2000) {
    return SaleItemRecord{std::move(id), variant, "869" + variant, "Ürün " + variant, quantity, unit_price, vat_rate,
                          vat_amount, line_total};
  }

  // Two lines, gross 590 with VAT 98: v1 once at 354, v2 twice at 118.
  static SaleRecord two_line_sale(const std::string& receipt, std::string method = "CASH") {
    SaleRecord s;
    s.id = "S-" + receipt;
    s.receipt_no = receipt;
    s.total_gross = 590;
    s.total_vat = 98;
    s.payment_method = std::move(method);
    s.items = {line(receipt + "-1", "v1", 1, 354, 59, 354), line(receipt + "-2", "v2", 2, 118, 39, 236)};
    s.created_at = 1700000000;
    return s;
  }

  // A one-line sale of `net` kuruş with no VAT.
  static SaleRecord amount_sale(const std::string& receipt, std::int64_t net, std::string method,
                                std::optional<std::string> account = std::nullopt) {
    SaleRecord s;
    s.id = "S-" + receipt;
    s.receipt_no = receipt;
    s.total_gross = net;
    s.payment_method = std::move(method);
    s.account_id = std::move(account);
    s.items = {line(receipt + "-1", "v1", 1, net, 0, net, 0)};
    s.created_at = 1700000000;
    return s;
  }

  // A sale of a cart's totals, its lines as the till sends them: each line's
  // total after its discounts, its VAT as the cart split it.
  static SaleRecord cart_sale(const std::string& receipt, const CartTotals& totals, std::string method) {
    SaleRecord s;
    s.id = "S-" + receipt;
    s.receipt_no = receipt;
    s.total_gross = totals.gross_total;
    s.total_vat = totals.tax_total;
    s.total_discount = totals.total_discount;
    s.payment_method = std::move(method);
    s.created_at = 1700000000;
    for (const CartLineTotals& l : totals.lines) {
      s.items.push_back(SaleItemRecord{"i-" + l.line_id, l.variant_id, l.sku, l.product_name, l.quantity,
                                       l.unit_price, l.tax_rate, l.tax_amount, l.net_amount});
    }
    return s;
  }

  static std::string args(const SaleRecord& s) { return R"({"sale":)" + json::to_json(s) + "}"; }
  core::Outcome record(const SaleRecord& s) { return call("record_sale", args(s)); }

  // Row counts and amount sums of every table a sale touches: equal
  // snapshots mean a refused sale changed nothing.
  std::string snapshot() const {
    static const char* tables[] = {"sales", "sale_items", "product_templates", "product_variants", "barcodes",
                                   "stock_movements", "warehouse_stocks", "products", "cash_bank_transactions",
                                   "account_transactions", "accounts", "outbox_events", "invoices", "invoice_items",
                                   "earchive_invoices", "journal_entries", "journal_entry_lines"};
    std::string sql = "SELECT ''";
    for (const char* t : tables) sql += std::string(" || (SELECT count(*) FROM ") + t + ") || ','";
    sql += " || (SELECT total(stock_quantity) FROM product_variants) || ','"
           " || (SELECT total(quantity) FROM warehouse_stocks) || ','"
           " || (SELECT total(balance) FROM cash_bank_accounts) || ','"
           " || (SELECT total(current_balance) FROM accounts)";
    return query_text(sql);
  }
};

}  // namespace pelvaro::test
