#include "sales/vat_calculator.hpp"

#include <algorithm>
#include <climits>
#include <numeric>

#include "platform/money_shares.hpp"
#include "platform/money_text.hpp"

namespace pelvaro::sales {
namespace {

using i128 = __int128;

// Spreads the cart-wide discount g over the lines in proportion to their
// bases, after their own discounts (platform::proportional_shares).
void spread_discount(std::vector<CartLineTotals>& out, std::int64_t g, std::int64_t subtotal) {
  if (g == 0 || subtotal <= 0) return;
  std::vector<std::int64_t> bases(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) bases[i] = out[i].gross_amount - out[i].line_discount;
  const std::vector<std::int64_t> shares = platform::proportional_shares(bases, g, subtotal);
  for (std::size_t i = 0; i < out.size(); ++i) out[i].proportional_discount = shares[i];
}

// Moves the difference between the group's VAT (rounded once on the group
// net) and the sum of its lines' VAT onto the lines one kuruş each: a kuruş
// more to the lines whose VAT was rounded down the most, a kuruş less from
// those rounded up the most (the earliest among equals). Each line's VAT is
// rounded to within half a kuruş of its net's VAT, and the difference is
// never more than the lines rounded its way, so every line stays within one
// kuruş of its exact VAT and within [0, net].
void reconcile(std::vector<CartLineTotals>& out, std::span<const std::size_t> members, std::int64_t group_tax) {
  std::int64_t lines_tax = 0;
  for (std::size_t i : members) lines_tax += out[i].tax_amount;
  std::int64_t diff = group_tax - lines_tax;
  if (diff == 0) return;
  // The exact VAT less the rounded one, in 1/(10000 + rate) of a kuruş.
  std::vector<i128> remainder(out.size());
  for (std::size_t i : members) {
    const auto& line = out[i];
    remainder[i] = static_cast<i128>(line.net_amount) * line.tax_rate -
                   static_cast<i128>(line.tax_amount) * (10000 + static_cast<i128>(line.tax_rate));
  }
  const std::int64_t step = diff > 0 ? 1 : -1;
  std::vector<std::size_t> rank(members.begin(), members.end());
  std::stable_sort(rank.begin(), rank.end(), [&](std::size_t a, std::size_t b) {
    return step > 0 ? remainder[a] > remainder[b] : remainder[a] < remainder[b];
  });
  // One pass settles it; further passes only guard against a line that
  // could not take its kuruş.
  for (bool moved = true; diff != 0 && moved;) {
    moved = false;
    for (std::size_t i : rank) {
      if (diff == 0) break;
      auto& line = out[i];
      if (step > 0 ? line.taxable_amount <= 0 : line.tax_amount <= 0) continue;
      line.tax_amount += step;
      line.taxable_amount -= step;
      diff -= step;
      moved = true;
    }
  }
}

// Groups the lines by ascending rate (a stable sort keeps each group's lines
// in their order) and settles each group: its VAT is the split of its
// VAT-included total rounded once (taxable_part), and reconcile moves the
// lines' VAT onto it. Calls on(rate, members, net, taxable, tax) per group.
// The lines' nets must add up without overflow.
template <class OnGroup>
void for_each_rate_group(std::vector<CartLineTotals>& out, OnGroup&& on) {
  std::vector<std::size_t> by_rate(out.size());
  std::iota(by_rate.begin(), by_rate.end(), std::size_t{0});
  std::stable_sort(by_rate.begin(), by_rate.end(),
                   [&](std::size_t a, std::size_t b) { return out[a].tax_rate < out[b].tax_rate; });
  for (std::size_t begin = 0; begin < by_rate.size();) {
    const std::int64_t rate = out[by_rate[begin]].tax_rate;
    std::size_t end = begin;
    std::int64_t net = 0;
    while (end < by_rate.size() && out[by_rate[end]].tax_rate == rate) net += out[by_rate[end++]].net_amount;
    const std::int64_t taxable = taxable_part(net, rate);
    const auto members = std::span<const std::size_t>(by_rate).subspan(begin, end - begin);
    reconcile(out, members, net - taxable);
    on(rate, members, net, taxable, net - taxable);
    begin = end;
  }
}

}  // namespace

std::vector<RateVat> reconcile_vat_by_rate(std::span<LineVat> lines) {
  std::vector<CartLineTotals> out(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out[i].tax_rate = lines[i].rate;
    out[i].net_amount = lines[i].net;
    out[i].taxable_amount = lines[i].taxable;
    out[i].tax_amount = lines[i].tax;
  }
  std::vector<RateVat> groups;
  for_each_rate_group(out, [&](std::int64_t rate, std::span<const std::size_t>, std::int64_t net, std::int64_t taxable,
                               std::int64_t tax) { groups.push_back({rate, net, taxable, tax}); });
  for (std::size_t i = 0; i < lines.size(); ++i) {
    lines[i].taxable = out[i].taxable_amount;
    lines[i].tax = out[i].tax_amount;
  }
  return groups;
}

[[nodiscard]] std::expected<CartTotals, FinanceError> calculate_cart_totals(std::span<const CartLineInput> lines,
                                                              std::int64_t global_discount) {
  if (lines.empty()) return std::unexpected(FinanceError::empty_cart());
  if (global_discount < 0) return std::unexpected(FinanceError::discount_exceeds(global_discount, 0));

  CartTotals totals;
  totals.lines.reserve(lines.size());
  std::int64_t gross_sum = 0;
  std::int64_t discount_sum = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const CartLineInput& in = lines[i];
    const std::uint64_t n = i + 1;
    if (in.quantity < 1) return std::unexpected(FinanceError::invalid_quantity(n));
    if (in.unit_price < 0) return std::unexpected(FinanceError::negative_unit_price(n));
    if (in.tax_rate < 0 || in.tax_rate > kMaxTaxRate) return std::unexpected(FinanceError::invalid_tax_rate(in.tax_rate));
    std::int64_t gross = 0;
    if (__builtin_mul_overflow(in.unit_price, in.quantity, &gross)) return std::unexpected(FinanceError::overflow());
    if (in.line_discount < 0) return std::unexpected(FinanceError::discount_exceeds(in.line_discount, gross));
    const std::int64_t discount = std::min(in.line_discount, gross);
    if (__builtin_add_overflow(gross_sum, gross, &gross_sum) ||
        __builtin_add_overflow(discount_sum, discount, &discount_sum))
      return std::unexpected(FinanceError::overflow());

    CartLineTotals line;
    line.line_id = in.line_id;
    line.variant_id = in.variant_id;
    line.sku = in.sku;
    line.product_name = in.product_name;
    line.unit_price = in.unit_price;
    line.quantity = in.quantity;
    line.gross_amount = gross;
    line.line_discount = discount;
    line.tax_rate = in.tax_rate;
    totals.lines.push_back(std::move(line));
  }

  // Every capped discount is at most its gross, so the subtotal is never negative.
  const std::int64_t subtotal = gross_sum - discount_sum;
  if (global_discount > subtotal) return std::unexpected(FinanceError::discount_exceeds(global_discount, subtotal));

  auto& out = totals.lines;
  spread_discount(out, global_discount, subtotal);
  for (auto& line : out) {
    line.total_discount = line.line_discount + line.proportional_discount;
    line.net_amount = line.gross_amount - line.total_discount;
    line.taxable_amount = taxable_part(line.net_amount, line.tax_rate);
    line.tax_amount = line.net_amount - line.taxable_amount;
  }

  for_each_rate_group(out, [&](std::int64_t rate, std::span<const std::size_t> members, std::int64_t net,
                               std::int64_t taxable, std::int64_t tax) {
    CartVatGroup group;
    group.tax_rate = rate;
    group.tax_rate_percent = platform::rate_label(rate);
    // Group sums are bounded by the cart's gross sum, which did not overflow.
    for (std::size_t i : members) {
      group.gross_amount += out[i].gross_amount;
      group.discount_amount += out[i].total_discount;
    }
    group.net_amount = net;
    group.taxable_amount = taxable;
    group.tax_amount = tax;
    totals.tax_exclusive_total += group.taxable_amount;
    totals.tax_total += group.tax_amount;
    totals.tax_groups.push_back(std::move(group));
  });

  totals.gross_total = gross_sum;
  totals.line_discounts_total = discount_sum;
  totals.global_discount = global_discount;
  totals.total_discount = discount_sum + global_discount;
  totals.net_total = subtotal - global_discount;
  return totals;
}

[[nodiscard]] std::expected<CartTotals, std::string> calculate_cart_result(const std::vector<CartLineInput>& lines,
                                                             std::int64_t global_discount) {
  auto totals = calculate_cart_totals(lines, global_discount);
  if (!totals) return std::unexpected(totals.error().display());
  return std::move(*totals);
}

}  // namespace pelvaro::sales
