/*
 * Holds the plain records of a cart: its input lines, its calculated totals and its stored draft.
 * They have no methods and check nothing, so whoever fills them must keep sums and parts in
 * agreement. Numbers start at 0.
 */
#pragma once
// Cart records (placeholder until the shared record types are in).
#include <cstdint>
#include <string>
#include <vector>

namespace pelvaro::sales {

struct CartLineInput {
  std::string line_id;
  std::string variant_id;
  std::string sku;
  std::string product_name;
  std::int64_t unit_price = 0;
  std::int64_t quantity = 0;
  std::int64_t tax_rate = 0;
  std::int64_t line_discount = 0;
};

// The rate is held as a number and as text; neither is derived from the other, so set both
// together.
struct CartVatGroup {
  std::int64_t tax_rate = 0;
  std::string tax_rate_percent;
  std::int64_t gross_amount = 0;
  std::int64_t discount_amount = 0;
  std::int64_t net_amount = 0;
  std::int64_t taxable_amount = 0;
  std::int64_t tax_amount = 0;
};

// Repeats the input line's identifying fields, so a result can be read without its input.
struct CartLineTotals {
  std::string line_id;
  std::string variant_id;
  std::string sku;
  std::string product_name;
  std::int64_t unit_price = 0;
  std::int64_t quantity = 0;
  std::int64_t gross_amount = 0;
  std::int64_t line_discount = 0;
  std::int64_t proportional_discount = 0;
  std::int64_t total_discount = 0;
  std::int64_t net_amount = 0;
  std::int64_t tax_rate = 0;
  std::int64_t taxable_amount = 0;
  std::int64_t tax_amount = 0;
};

struct CartTotals {
  std::int64_t gross_total = 0;
  std::int64_t line_discounts_total = 0;
  std::int64_t global_discount = 0;
  std::int64_t total_discount = 0;
  std::int64_t net_total = 0;
  std::int64_t tax_exclusive_total = 0;
  std::int64_t tax_total = 0;
  std::vector<CartVatGroup> tax_groups;
  std::vector<CartLineTotals> lines;
};

// Keeps inputs only, so totals have to be calculated again after a load.
struct DraftCart {
  std::vector<CartLineInput> items;
  std::int64_t global_discount = 0;
  std::int64_t updated_at = 0;
};

}  // namespace pelvaro::sales
