#pragma once
// Fixture sales for the fiscal tests: rows written straight into sales and
// sale_items (no sale command involved), and the example day of three
// receipts with its printed Z report.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelvaro::test {

struct FixtureLine {
  std::int64_t vat_rate = 0;
  std::int64_t vat_amount = 0;
  std::int64_t line_total = 0;
};

struct FixtureSale {
  std::string id;
  std::string receipt_no;
  std::int64_t total_gross = 0;
  std::int64_t total_vat = 0;
  std::int64_t total_discount = 0;
  std::string payment_method = "CASH";
  std::int64_t created_at = 0;
  std::optional<std::string> register_code = "K01";  // none: NULL
  std::string status = "COMPLETED";
  std::vector<FixtureLine> lines;
};

// Inserts the sales with their lines (and the one variant the lines point to).
void insert_sales(const std::string& db_path, const std::vector<FixtureSale>& sales);

// Two cash receipts (100,00 and 50,00) and a card receipt (100,00 less 15,00).
std::vector<FixtureSale> example_day_sales(std::int64_t first_created_at = 1'797'260'000);

// The Z report text of example_day_sales() closed as Z 1 of K01 on 2026-12-14.
extern const std::string kExampleZReportText;

}  // namespace pelvaro::test
