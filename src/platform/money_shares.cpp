/*
 * Works out tax-exclusive amounts and splits amounts over lines in integer arithmetic, with
 * 128-bit steps where 64 bits could overflow. discount_shares checks its totals, derives the part
 * to give up and leaves the split to proportional_shares, which relies on its caller for the
 * ranges of its input.
 */
#include "platform/money_shares.hpp"

#include <algorithm>
#include <climits>
#include <numeric>

namespace pelvaro::platform {
namespace {

using i128 = __int128;

struct Share {
  std::int64_t share = 0;
  std::int64_t remainder = 0;
};

}  // namespace

std::int64_t taxable_part(std::int64_t net, std::int64_t rate) {
  std::int64_t scaled64 = 0;
  // The margin of 60000 leaves room for h at rates up to 110000. Net 1 at rate 2000 gives (10000 +
  // 6000) / 12000 = 1, and net -1 gives -1, because h follows the sign of net and the division
  // truncates.
  if (!__builtin_mul_overflow(net, std::int64_t{10000}, &scaled64) && scaled64 > INT64_MIN + 60000 &&
      scaled64 < INT64_MAX - 60000) {
    const std::int64_t d = 10000 + rate;
    const std::int64_t h = d / 2;
    return (net < 0 ? scaled64 - h : scaled64 + h) / d;
  }
  const i128 d = 10000 + static_cast<i128>(rate);
  const i128 h = d / 2;
  const i128 scaled = static_cast<i128>(net) * 10000;
  return static_cast<std::int64_t>((net < 0 ? scaled - h : scaled + h) / d);
}

std::vector<std::int64_t> proportional_shares(std::span<const std::int64_t> bases, std::int64_t amount,
                                              std::int64_t total) {
  std::vector<std::int64_t> out(bases.size(), 0);
  if (amount == 0 || total <= 0) return out;
  std::vector<Share> shares(bases.size());
  std::int64_t given = 0;
  for (std::size_t i = 0; i < bases.size(); ++i) {
    const std::int64_t base = bases[i];
    // base ≤ total and amount ≤ total, so the product fits in 126 bits and
    // the quotient in 64 (it never exceeds amount).
    std::int64_t narrow = 0;
    if (!__builtin_mul_overflow(base, amount, &narrow)) {
      // The common case: 64-bit division is several times cheaper.
      shares[i] = {narrow / total, narrow % total};
    } else {
      const i128 product = static_cast<i128>(base) * amount;
      const i128 q = product / total;
      shares[i] = {static_cast<std::int64_t>(q), static_cast<std::int64_t>(product - q * total)};
    }
    given += shares[i].share;
  }
  // Each floor loses less than one unit, so the leftover is below the number of bases. Bases 100,
  // 200, 300 with amount 100 floor to 16, 33, 50 with remainders 400, 200, 0; the one left over
  // goes to the first: 17, 33, 50.
  std::int64_t leftover = amount - given;
  if (leftover > 0) {
    std::vector<std::size_t> rank(bases.size());
    std::iota(rank.begin(), rank.end(), std::size_t{0});
    std::stable_sort(rank.begin(), rank.end(),
                     [&](std::size_t a, std::size_t b) { return shares[a].remainder > shares[b].remainder; });
    for (std::size_t i : rank) {
      if (leftover == 0 || shares[i].remainder == 0) break;
      ++shares[i].share;
      --leftover;
    }
  }
  for (std::size_t i = 0; i < bases.size(); ++i) out[i] = shares[i].share;
  return out;
}

std::vector<std::int64_t> discount_shares(std::span<const std::int64_t> totals, std::int64_t payable) {
  std::int64_t sum = 0;
  for (std::int64_t t : totals) {
    if (t < 0 || __builtin_add_overflow(sum, t, &sum)) return std::vector<std::int64_t>(totals.size(), 0);
  }
  std::int64_t excess = 0;
  // An excess above the sum means payable is negative. Past this check 0 < excess ≤ sum, as
  // proportional_shares requires: totals 1000 and 500 with payable 1350 give up 100 and 50.
  if (__builtin_sub_overflow(sum, payable, &excess) || excess <= 0 || excess > sum)
    return std::vector<std::int64_t>(totals.size(), 0);
  return proportional_shares(totals, excess, sum);
}

}  // namespace pelvaro::platform
