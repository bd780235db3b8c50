/*
 * Creates a template environment for each call, renders the labels into one byte buffer and passes
 * that buffer to the target; the first stage that fails ends the call with its own error.
 */
#include "hardware/label_printing.hpp"

#include "hardware/label_engine.hpp"
#include "hardware/printer_target.hpp"
#include "platform/clock.hpp"
#include "db/try.hpp"

namespace pelvaro::hardware {

[[nodiscard]] std::expected<PrintResult, PrintError> print_variant_labels(const PrinterTarget& target, LabelFormat format,
                                                            const std::vector<LabelData>& labels) {
  auto env = create_label_environment();
  if (!env) return std::unexpected(PrintError{PrintError::Internal{std::move(env.error())}});

  // The clock starts after the templates are compiled, so the reported duration covers rendering
  // and sending only.
  const auto start = std::chrono::steady_clock::now();
  auto bytes = build_label_stream(*env, format, labels);
  if (!bytes) return std::unexpected(PrintError{PrintError::InvalidConfig{error_text(bytes.error())}});

  auto description = TRY(send_to_target(target, *bytes, kLabelDocumentName, {"USB Barkod Yazıcı ({})", "Ağ Barkod Yazıcı ({}:{})"}));
  return PrintResult{true, bytes->size(), std::move(description), platform::milliseconds_since(start)};
}

}  // namespace pelvaro::hardware
