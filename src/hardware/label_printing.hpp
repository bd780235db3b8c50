#pragma once
// print_variant_labels: fills one label per entry and sends them all, as one
// stream, to the printer. A label that cannot be filled stops the command
// before anything is sent.
#include <expected>
#include <vector>

#include "hardware/print_error.hpp"
#include "json/types/device_types.hpp"
#include "json/types/receipt_types.hpp"

namespace pelvaro::hardware {

inline constexpr std::string_view kLabelDocumentName = "Pelvaro_Tekstil_Etiket";

[[nodiscard]] std::expected<PrintResult, PrintError> print_variant_labels(const PrinterTarget& target,
                                                                          LabelFormat format,
                                                                          const std::vector<LabelData>& labels);

}  // namespace pelvaro::hardware
