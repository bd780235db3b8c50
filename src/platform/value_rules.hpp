#pragma once
// One rule for each kind of value, the same on every road into the file (a
// command, an import row, the local API): what an id, a name, a code, an
// amount of money, a balance and a stock quantity may be. Each check answers
// the sentence that refuses the value, naming the field and its bound, or
// none when the value is within it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelvaro::platform {

inline constexpr std::size_t kMaxIdChars = 64;
inline constexpr std::size_t kMaxNameChars = 200;
inline constexpr std::size_t kMaxCodeChars = 64;  // codes, barcodes, receipt and invoice numbers
inline constexpr std::size_t kMaxInvoiceLines = 1000;
// Amounts of money are 0 to 2^53 kuruş, balances and limits within ±2^53:
// every sum the books take stays exact, in integers and in a double alike.
inline constexpr std::int64_t kMaxMoney = std::int64_t{1} << 53;
// A quantity of stock moved or set: 0,001 to 10^9 of its unit.
inline constexpr double kMinStockQuantity = 0.001;
inline constexpr double kMaxStockQuantity = 1e9;

enum class TextKind : std::uint8_t { Id, Name, Code };

// 1 to the kind's number of characters, none of them a control character.
// `field` is the field's Turkish name as a sentence starts with it ("Ürün adı").
std::optional<std::string> text_refusal(std::string_view value, TextKind kind, std::string_view field);
// 0 to 2^53 kuruş.
std::optional<std::string> money_refusal(std::int64_t kurus, std::string_view field);
// -2^53 to 2^53 kuruş.
std::optional<std::string> balance_refusal(std::int64_t kurus, std::string_view field);
// A balance that a posting takes from `before` to `after`: refused when it
// ends past ±2^53 further from zero than it was (a posting that brings an
// older, larger figure back toward the bound is let through).
std::optional<std::string> balance_leaving_bounds(std::int64_t before, std::int64_t after, std::string_view field);
// A quantity moved (a transfer, an adjustment, a count's line): 0,001 to 10^9.
std::optional<std::string> quantity_refusal(double quantity, std::string_view field);
// A stock a card sets or a count finds: 0, or 0,001 to 10^9.
std::optional<std::string> stock_level_refusal(double quantity, std::string_view field);

}  // namespace pelvaro::platform
