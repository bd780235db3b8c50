#pragma once
// A receipt number of the register's form ("K012027000000001": register
// code, year, nine-digit sequence) belongs to the shop's local year of its
// sale: a number drawn on 31 December and left unused numbers no sale of
// 1 January.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/error.hpp"

namespace pelvaro::sales {

// The year a receipt number of the register's form carries (three ASCII
// letters or digits, four digits of year, nine of sequence); none for any
// other text.
std::optional<std::int32_t> receipt_number_year(std::string_view receipt_no);

// The register a receipt number of the register's form was drawn for (its
// first three characters, upper-cased); none for any other text.
std::optional<std::string> receipt_number_register(std::string_view receipt_no);

// Refuses, in Turkish, a receipt number of the register's form whose year is
// not the shop's local year at created_at. Other receipt texts, and a sale
// without a time, pass.
[[nodiscard]] db::DbResult<void> check_receipt_year(std::string_view receipt_no, std::int64_t created_at);

}  // namespace pelvaro::sales
