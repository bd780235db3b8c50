/*
 * Takes 16-character receipt numbers apart by position. receipt_number_year is the gate for the
 * other two functions: a text it rejects has no register and passes check_receipt_year.
 */
#include "sales/receipt_year.hpp"

#include <fmt/format.h>

#include "platform/civil_time.hpp"

namespace pelvaro::sales {
namespace {

constexpr std::size_t kReceiptLength = 16;

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool ascii_alnum(char c) { return ascii_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::optional<std::int32_t> receipt_number_year(std::string_view receipt_no) {
  if (receipt_no.size() != kReceiptLength) return std::nullopt;
  for (std::size_t i = 0; i < kReceiptLength; ++i) {
    if (i < 3 ? !ascii_alnum(receipt_no[i]) : !ascii_digit(receipt_no[i])) return std::nullopt;
  }
  std::int32_t year = 0;
  // For K012027000000001, indexes 3 to 6 build 2, 20, 202 and then 2027.
  for (std::size_t i = 3; i < 7; ++i) year = year * 10 + (receipt_no[i] - '0');
  return year;
}

std::optional<std::string> receipt_number_register(std::string_view receipt_no) {
  if (!receipt_number_year(receipt_no)) return std::nullopt;
  std::string code(receipt_no.substr(0, 3));
  for (char& c : code) {
    // Lower-case letters pass the form check, so "k01" and "K01" must come out as the same
    // register.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return code;
}

db::DbResult<void> check_receipt_year(std::string_view receipt_no, std::int64_t created_at) {
  // Zero or a negative time means there is no sale year to compare with.
  if (created_at <= 0) return {};
  const auto year = receipt_number_year(receipt_no);
  if (!year) return {};
  const std::int32_t sold_in = platform::local_from_unix(created_at).date.year;
  if (*year == sold_in) return {};
  return std::unexpected(db::DbError::validation(
      fmt::format("Fiş numarası {} yılına ait; {} yılındaki satış bu numarayla kaydedilemez.", *year, sold_in)));
}

}  // namespace pelvaro::sales
