#pragma once
// Display texts of money and rates shared by the cart, receipts, payment
// slips, Z reports and messages. Amounts are kuruş; every form is exact integer
// arithmetic (no floating point), and the magnitude is taken unsigned so the
// most negative amount prints without overflow.
#include <cstdint>
#include <string>

namespace pelvaro::platform {

// "19.99", "-5.00", "0.05": lira with a point and two kuruş digits.
std::string lira_text(std::int64_t kurus);
// "19.99 TL": the receipt and slip form.
std::string lira_tl_text(std::int64_t kurus);
// "1.062,00 TL", "-1.234.567,89 TL", "0,05 TL": the form of amounts in
// messages (thousands grouped with a point, kuruş after a comma).
std::string lira_turkish_text(std::int64_t kurus);
// "1234,56", "-2,50": the Z report form (comma, no unit).
std::string lira_comma_text(std::int64_t kurus);
// Lira as a JSON number: the double nearest to kurus / 100, which the JSON
// writer prints with at most two decimals. Sums and differences are taken in
// kuruş before this, never on its results.
double lira_number(std::int64_t kurus);
// A rate in basis points as a percent, a number for JSON and XML: 2000 gives
// 20, 1850 gives 18.5, 5 gives 0.05 (the double nearest to basis_points / 100).
double percent_number(std::int64_t basis_points);
// Whole lira, the kuruş dropped (truncated toward zero): 99999 gives 999, -150 gives -1.
std::int64_t whole_lira(std::int64_t kurus);
// "%" and the basis points divided by 100, truncated: 2000 "%20", 1850 "%18", 0 "%0".
std::string rate_label(std::int64_t basis_points);

}  // namespace pelvaro::platform
