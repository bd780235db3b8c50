#pragma once
// The printable end-of-day report of a register ("GÜN SONU MALİ Z-RAPORU"):
// plain UTF-8 lines laid out for a 48-column receipt printer, each ending
// with "\n". Pure: the same record always gives the same bytes.
#include <cstdint>
#include <string>

#include "json/types/invoice_types.hpp"

namespace pelvaro::fiscal {

std::string z_report_text(const ZReportRecord& record);

// An amount in kuruş as the report writes it: sign, whole lira, a comma and
// two kuruş digits (123456 gives "1234,56", -250 gives "-2,50").
std::string z_amount_text(std::int64_t kurus);

}  // namespace pelvaro::fiscal
