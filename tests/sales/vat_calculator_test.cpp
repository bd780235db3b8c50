/*
 * Checks the cart arithmetic: integer kuruş amounts and basis-point rates go in, and discounts,
 * net amounts and the VAT split come out. Fixed carts pin exact numbers, rounding directions,
 * tie-breaking and error texts, while seeded random carts check the sums that must hold whatever
 * the input. The path under test runs from line gross through the capped line discount and the
 * spread of the global discount to a net, which is then split per rate group and reconciled back
 * to the lines. The last test compares the standalone discount spreading with the one inside the
 * cart calculation.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "sales/vat_calculator.hpp"

namespace {
using namespace pelvaro;
using namespace pelvaro::sales;

// Builds one cart line whose text fields all derive from the id, so a test can rebuild the
// expected strings from the id alone. Price, quantity, rate and discount are all 64-bit integers
// passed by position; the compiler would not notice two of them swapped.
CartLineInput line(std::string id, std::int64_t price, std::int64_t qty, std::int64_t rate, std::int64_t discount = 0) {
  return {id, "var-" + id, "SKU-" + id, "Ürün " + id, price, qty, rate, discount};
}

TEST(VatCalculator, WorkedExample) {
  // After B's own discount the subtotal is 3000 + 450 + 999 = 4449. The global 100 then splits
  // into 67.43, 10.11 and 22.45; the floors give 99, and the missing kuruş goes to C, which has
  // the largest remainder, hence 67, 10 and 23.
  std::vector<CartLineInput> lines{line("A", 1000, 3, 2000), line("B", 500, 1, 1000, 50), line("C", 999, 1, 2000)};
  auto t = calculate_cart_totals(lines, 100);
  // ASSERT leaves the test here on failure, so the result is not dereferenced when it holds an
  // error.
  ASSERT_TRUE(t) << t.error().display();
  EXPECT_EQ(t->gross_total, 4499);
  EXPECT_EQ(t->line_discounts_total, 50);
  EXPECT_EQ(t->global_discount, 100);
  EXPECT_EQ(t->total_discount, 150);
  EXPECT_EQ(t->net_total, 4349);
  EXPECT_EQ(t->tax_exclusive_total, 3658);
  EXPECT_EQ(t->tax_total, 691);

  ASSERT_EQ(t->tax_groups.size(), 2u);
  struct G { const char* label; std::int64_t rate, gross, discount, net, taxable, tax; };
  // Groups come by ascending rate, so the %10 group is first although its line B is second in the
  // cart. For %20 the net 3909 / 1.2 is 3257.5, which rounds to 3258 and leaves 651 as tax.
  const G groups[] = {{"%10", 1000, 500, 60, 440, 400, 40}, {"%20", 2000, 3999, 90, 3909, 3258, 651}};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& g = t->tax_groups[i];
    EXPECT_EQ(g.tax_rate_percent, groups[i].label);
    EXPECT_EQ(g.tax_rate, groups[i].rate);
    EXPECT_EQ(g.gross_amount, groups[i].gross);
    EXPECT_EQ(g.discount_amount, groups[i].discount);
    EXPECT_EQ(g.net_amount, groups[i].net);
    EXPECT_EQ(g.taxable_amount, groups[i].taxable);
    EXPECT_EQ(g.tax_amount, groups[i].tax);
  }

  struct L { const char* id; std::int64_t gross, line_discount, share, net, taxable, tax; };
  // Alone, A's net 2933 gives a taxable 2444 and C's 976 gives 813, together 3257. The group holds
  // 3258, so C carries one more kuruş as 814 and its tax becomes 162.
  const L expect[] = {{"A", 3000, 0, 67, 2933, 2444, 489}, {"B", 500, 50, 10, 440, 400, 40}, {"C", 999, 0, 23, 976, 814, 162}};
  ASSERT_EQ(t->lines.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& l = t->lines[i];
    EXPECT_EQ(l.line_id, expect[i].id);
    EXPECT_EQ(l.variant_id, std::string("var-") + expect[i].id);
    EXPECT_EQ(l.sku, std::string("SKU-") + expect[i].id);
    EXPECT_EQ(l.product_name, std::string("Ürün ") + expect[i].id);
    EXPECT_EQ(l.gross_amount, expect[i].gross);
    EXPECT_EQ(l.line_discount, expect[i].line_discount);
    EXPECT_EQ(l.proportional_discount, expect[i].share);
    EXPECT_EQ(l.total_discount, expect[i].line_discount + expect[i].share);
    EXPECT_EQ(l.net_amount, expect[i].net);
    EXPECT_EQ(l.taxable_amount, expect[i].taxable);
    EXPECT_EQ(l.tax_amount, expect[i].tax);
  }
}

// Several carts break more than one rule, so the expected text also fixes which check reports
// first. Reordering the checks in the calculator changes these results even if each check stays
// correct.
TEST(VatCalculator, ErrorsInCheckOrder) {
  struct Case {
    const char* what;
    std::vector<CartLineInput> lines;
    std::int64_t global;
    std::string text;
  };
  // The limits are hit by the smallest step: INT64_MAX / 2 + 1 is 2^62, and doubling it gives
  // 2^63, one past the range; 151 is one above the subtotal 200 - 50 = 150. The negative global
  // discount quotes a cart total of 0 because no line has been summed yet, and the zero quantity
  // in that cart goes unreported.
  const Case cases[] = {
      {"empty cart wins over a negative discount", {}, -5, "Sepet boş olamaz"},
      {"negative global discount before any line",
       {line("1", 100, 0, 2000)}, -100, "İskonto tutarı (-100 kr) sepet tutarını (0 kr) aşamaz"},
      {"zero quantity on line 2 before line 3's price",
       {line("1", 100, 1, 2000), line("2", 100, 0, 2000), line("3", -1, 1, 2000)}, 0,
       "Geçersiz miktar: Satır #2 miktarı pozitif olmalıdır"},
      {"negative price", {line("1", -1, 1, 2000)}, 0, "Geçersiz birim fiyat: Satır #1 negatif olamaz"},
      {"rate above range", {line("1", 100, 1, 100001)}, 0, "Geçersiz vergi oranı: 100001 bps tanınmıyor"},
      {"negative rate", {line("1", 100, 1, -1)}, 0, "Geçersiz vergi oranı: -1 bps tanınmıyor"},
      {"gross overflow", {line("1", INT64_MAX / 2 + 1, 2, 0)}, 0, "Finansal hesaplama taşma hatası"},
      {"gross sum overflow", {line("1", INT64_MAX, 1, 0), line("2", 1, 1, 0)}, 0, "Finansal hesaplama taşma hatası"},
      {"negative line discount", {line("1", 200, 1, 2000, -1)}, 0,
       "İskonto tutarı (-1 kr) sepet tutarını (200 kr) aşamaz"},
      {"global above subtotal", {line("1", 100, 2, 2000, 50)}, 151,
       "İskonto tutarı (151 kr) sepet tutarını (150 kr) aşamaz"},
  };
  for (const auto& c : cases) {
    auto t = calculate_cart_totals(c.lines, c.global);
    ASSERT_FALSE(t) << c.what;
    EXPECT_EQ(t.error().display(), c.text) << c.what;
    EXPECT_EQ(error_text(t.error()), c.text) << c.what;
    // The second entry point must fail on the same carts, with the already formatted text as its
    // error.
    auto r = calculate_cart_result(c.lines, c.global);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), c.text) << c.what;
  }
}

TEST(VatCalculator, EdgeCases) {
  // Rates at the edges of the range are accepted.
  for (std::int64_t rate : {0, 1850, 100000}) EXPECT_TRUE(calculate_cart_totals(std::vector{line("1", 100, 1, rate)}, 0));

  // A line discount above the gross is capped, not refused.
  auto capped = calculate_cart_totals(std::vector{line("1", 1000, 1, 2000, 5000), line("2", 100, 1, 2000)}, 0);
  // The 5000 discount shrinks to the gross of 1000, and the total of line discounts counts the
  // capped figure, not the requested one.
  ASSERT_TRUE(capped);
  EXPECT_EQ(capped->lines[0].line_discount, 1000);
  EXPECT_EQ(capped->lines[0].net_amount, 0);
  EXPECT_EQ(capped->lines[0].taxable_amount, 0);
  EXPECT_EQ(capped->lines[0].tax_amount, 0);
  EXPECT_EQ(capped->line_discounts_total, 1000);

  // The global discount may equal the subtotal: every net is 0.
  auto whole = calculate_cart_totals(std::vector{line("1", 100, 2, 2000, 50)}, 150);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->net_total, 0);
  EXPECT_EQ(whole->lines[0].net_amount, 0);

  // Equal remainders: the earliest line gets the leftover kuruş, for any count.
  for (std::size_t count : {3u, 25u}) {
    // With 3 lines and g = 2, a share is 100 * 2 / 300, which floors to 0 with the same remainder
    // on all three, so the first two lines get 1 and the last gets 0. Ties must keep input order;
    // a sort that does not preserve it may pass with 3 lines and fail with 25.
    std::vector<CartLineInput> lines;
    for (std::size_t i = 0; i < count; ++i) lines.push_back(line(std::to_string(i), 100, 1, 2000));
    const std::int64_t g = static_cast<std::int64_t>(count) - 1;  // every share floors to 0
    auto t = calculate_cart_totals(lines, g);
    ASSERT_TRUE(t);
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(t->lines[i].proportional_discount, i + 1 < count ? 1 : 0) << i;
  }

  // Rounding of the VAT split: halves away from zero.
  EXPECT_EQ(taxable_part(3, 2000), 3);
  // 105 / 1.1 is 95.45 and goes down, while 3 / 1.2 above is exactly 2.5 and goes up to 3.
  EXPECT_EQ(taxable_part(105, 1000), 95);
  EXPECT_EQ(taxable_part(-3, 2000), -3);
  EXPECT_EQ(taxable_part(777, 0), 777);
  // The divisor is 10000 + 100000 = 110000, and adding half of it, 55000, before dividing rounds
  // to nearest. The product exceeds 64 bits, so the expected value is computed in 128 bits too.
  EXPECT_EQ(taxable_part(INT64_MAX, 100000), static_cast<std::int64_t>((static_cast<__int128>(INT64_MAX) * 10000 + 55000) / 110000));

  // Two nets of 4 at %20: the group rounds once, the first line takes the kuruş.
  auto pair = calculate_cart_totals(std::vector{line("1", 4, 1, 2000), line("2", 4, 1, 2000)}, 0);
  // 4 / 1.2 is 3.33, so each line alone has a taxable 3, together 6, but the group's 8 / 1.2 =
  // 6.67 rounds to 7. The first line takes the extra taxable kuruş and so ends with no tax.
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->tax_groups[0].taxable_amount, 7);
  EXPECT_EQ(pair->tax_groups[0].tax_amount, 1);
  EXPECT_EQ(pair->lines[0].taxable_amount, 4);
  EXPECT_EQ(pair->lines[0].tax_amount, 0);
  EXPECT_EQ(pair->lines[1].taxable_amount, 3);
  EXPECT_EQ(pair->lines[1].tax_amount, 1);

  // Groups by ascending rate, lines in input order.
  auto mixed = calculate_cart_totals(std::vector{line("a", 100, 1, 2000), line("b", 100, 1, 0), line("c", 100, 1, 1000)}, 0);
  ASSERT_TRUE(mixed);
  ASSERT_EQ(mixed->tax_groups.size(), 3u);
  EXPECT_EQ(mixed->tax_groups[0].tax_rate_percent, "%0");
  EXPECT_EQ(mixed->tax_groups[1].tax_rate_percent, "%10");
  EXPECT_EQ(mixed->tax_groups[2].tax_rate_percent, "%20");
  EXPECT_EQ(mixed->lines[0].line_id, "a");
  EXPECT_EQ(mixed->lines[2].line_id, "c");

  // Fractional percents are dropped from the label.
  auto odd = calculate_cart_totals(std::vector{line("1", 100, 1, 1850), line("2", 100, 1, 100)}, 0);
  // 1850 basis points are 18.5 percent, shown as %18.
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->tax_groups[0].tax_rate_percent, "%1");
  EXPECT_EQ(odd->tax_groups[1].tax_rate_percent, "%18");
}

// Many tiny lines round down alone while the group rounds up: the difference
// spreads one kuruş a line, and no line ends with a negative taxable part or
// more VAT than its net.
TEST(VatCalculator, ReconciliationNeverLeavesALineOutOfRange) {
  std::vector<CartLineInput> lines;
  for (int i = 0; i < 100; ++i) lines.push_back(line(std::to_string(i), 3, 1, 2000));
  // A net of 3 splits alone into 2.5, rounded to a taxable 3 and tax 0, so the lines would carry
  // no tax at all. The group splits 300 into 250 and 50, so fifty lines must each move one kuruş
  // from taxable to tax.
  auto t = calculate_cart_totals(lines, 0);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->tax_groups[0].net_amount, 300);
  EXPECT_EQ(t->tax_groups[0].tax_amount, 50);
  std::int64_t sum = 0;
  for (const auto& l : t->lines) {
    EXPECT_GE(l.taxable_amount, 0);
    EXPECT_GE(l.tax_amount, 0);
    EXPECT_EQ(l.taxable_amount + l.tax_amount, l.net_amount);
    sum += l.tax_amount;
  }
  EXPECT_EQ(sum, 50);
  // Equal remainders: the earliest lines take a kuruş each.
  EXPECT_EQ(t->lines[0].tax_amount, 1);
  EXPECT_EQ(t->lines[49].tax_amount, 1);
  EXPECT_EQ(t->lines[50].tax_amount, 0);
}

TEST(VatCalculator, PropertiesOverRandomCarts) {
  // The fixed seed and plain modulo draws give the same carts on each run, so a reported round can
  // be reproduced.
  std::mt19937_64 rng(20240611);
  const std::int64_t rates[] = {0, 100, 800, 1000, 1850, 2000, 100000};
  for (int round = 0; round < 3000; ++round) {
    const bool huge = round % 10 == 0;  // amounts near the 64-bit range
    const std::size_t count = 1 + rng() % 40;
    std::vector<CartLineInput> lines;
    for (std::size_t i = 0; i < count; ++i) {
      // Huge prices stay below INT64_MAX / 64 with quantity 1, so even 40 lines sum without
      // overflow and the cart must be accepted.
      const std::int64_t price = huge ? static_cast<std::int64_t>(rng() % (INT64_MAX / 64)) : static_cast<std::int64_t>(rng() % 500000);
      const std::int64_t qty = huge ? 1 : 1 + static_cast<std::int64_t>(rng() % 12);
      // The modulus gross + 2 lets a discount reach gross + 1, which exercises the cap, and keeps
      // the divisor above zero when the price is 0.
      const std::int64_t discount = rng() % 4 == 0 ? static_cast<std::int64_t>(rng() % (price * qty + 2)) : 0;
      lines.push_back(line(std::to_string(i), price, qty, rates[rng() % std::size(rates)], discount));
    }
    std::int64_t subtotal = 0;
    // Applies the same cap as the calculator, so this subtotal is an independent reference for the
    // net total and the upper bound for g.
    for (const auto& l : lines) subtotal += l.unit_price * l.quantity - std::min(l.line_discount, l.unit_price * l.quantity);
    const std::int64_t g = subtotal == 0 ? 0 : static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(subtotal + 1));
    auto t = calculate_cart_totals(lines, g);
    ASSERT_TRUE(t) << round << ": " << t.error().display();

    std::int64_t shares = 0, tax_lines = 0, taxable_lines = 0;
    for (const auto& l : t->lines) {
      shares += l.proportional_discount;
      EXPECT_GE(l.net_amount, 0);
      EXPECT_EQ(l.taxable_amount + l.tax_amount, l.net_amount);
      EXPECT_GE(l.taxable_amount, 0);
      EXPECT_GE(l.tax_amount, 0);
      tax_lines += l.tax_amount;
      taxable_lines += l.taxable_amount;
    }
    EXPECT_EQ(shares, g) << round;
    for (const auto& grp : t->tax_groups) {
      EXPECT_EQ(grp.taxable_amount + grp.tax_amount, grp.net_amount);
      std::int64_t group_lines_tax = 0;
      for (const auto& l : t->lines)
        if (l.tax_rate == grp.tax_rate) group_lines_tax += l.tax_amount;
      EXPECT_EQ(group_lines_tax, grp.tax_amount) << round;
    }
    // Strictly ascending rates also prove that no rate appears in two groups.
    for (std::size_t i = 1; i < t->tax_groups.size(); ++i) EXPECT_LT(t->tax_groups[i - 1].tax_rate, t->tax_groups[i].tax_rate);
    EXPECT_EQ(t->net_total, t->tax_exclusive_total + t->tax_total);
    EXPECT_EQ(t->tax_total, tax_lines);
    EXPECT_EQ(t->tax_exclusive_total, taxable_lines);
    EXPECT_EQ(t->net_total, subtotal - g);
  }
}

// The largest amounts the checks let through: products of 126 bits in the
// spread and 77 bits in the VAT split still come out exact.
TEST(VatCalculator, ExtremeAmountsStayExact) {
  const std::int64_t big = INT64_MAX - 1;
  // The two grosses add up to exactly INT64_MAX, the largest sum that passes. The first share
  // floors to big - 1 with remainder 1, the second to 0 with remainder big, so the leftover kuruş
  // falls to the second line.
  auto t = calculate_cart_totals(std::vector{line("1", big, 1, 100000), line("2", 1, 1, 0)}, big);
  ASSERT_TRUE(t) << t.error().display();
  EXPECT_EQ(t->lines[0].proportional_discount + t->lines[1].proportional_discount, big);
  EXPECT_EQ(t->net_total, 1);
  EXPECT_EQ(t->tax_exclusive_total + t->tax_total, 1);
}

// A document's lines give up what their totals hold beyond what the buyer
// pays, by the cart's own spreading of its cart-wide discount.
TEST(VatCalculator, DiscountSharesBringLinesToThePayableAmount) {
  // With half = 2^62 - 1, the totals half, half and 1 sum to exactly INT64_MAX.
  const std::int64_t half = INT64_MAX / 2;
  struct Case {
    const char* name;
    std::vector<std::int64_t> totals;
    std::int64_t payable;
    std::vector<std::int64_t> shares;
  } cases[] = {
      {"odd kuruş to the largest remainder", {354, 236, 410}, 900, {35, 24, 41}},
      {"equal remainders: earliest first", {1, 1, 1}, 1, {1, 1, 0}},
      {"nothing beyond the payable amount", {354, 236}, 590, {0, 0}},
      {"everything given away", {354, 236}, 0, {354, 236}},
      {"a zero line gets no share", {0, 999, 1}, 500, {0, 500, 0}},
      {"no lines", {}, 0, {}},
      {"payable above the lines", {354, 236}, 591, {0, 0}},
      {"payable below zero", {354, 236}, -1, {0, 0}},
      {"a negative total", {-5, 1000}, 900, {0, 0}},
      {"totals whose sum overflows", {INT64_MAX, 1}, 0, {0, 0}},
      {"126-bit products stay exact", {half, half, 1}, 1, {half, half - 1, 1}},
  };
  for (const auto& c : cases) {
    // Input that cannot be spread yields a zero for each total rather than an error, so the result
    // has one entry per total.
    EXPECT_EQ(discount_shares(c.totals, c.payable), c.shares) << c.name;
  }

  // The same shares as a cart with that discount on lines of those amounts.
  std::mt19937_64 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<CartLineInput> lines;
    std::vector<std::int64_t> totals;
    std::int64_t sum = 0;
    for (int i = 0; i < 1 + round % 6; ++i) {
      const std::int64_t amount = static_cast<std::int64_t>(rng() % 100000);
      // Quantity 1 and no line discount make the line's net before the global discount equal to
      // the total, so both functions spread over the same weights.
      lines.push_back(line(std::to_string(i), amount, 1, 2000));
      totals.push_back(amount);
      sum += amount;
    }
    const std::int64_t discount = sum == 0 ? 0 : static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(sum + 1));
    auto cart = calculate_cart_totals(lines, discount);
    ASSERT_TRUE(cart);
    // The function takes the payable amount, not the discount, and recovers the discount as the
    // sum minus it.
    const auto shares = discount_shares(totals, sum - discount);
    std::int64_t given = 0;
    for (std::size_t i = 0; i < totals.size(); ++i) {
      EXPECT_EQ(shares[i], cart->lines[i].proportional_discount) << round << " " << i;
      EXPECT_LE(shares[i], totals[i]);
      given += shares[i];
    }
    EXPECT_EQ(given, discount) << round;
  }
}

}  // namespace
