/*
 * Stands between the print commands and the platform's printing layer. A RAW job goes to a named
 * queue, and a failure's stage is translated into the SpoolerError kind whose fields error_text
 * reads. The platform's own failure message goes to the log only. The other half lists the
 * installed printers and tidies their names.
 */
#include "hardware/spooler.hpp"

#include "platform/log.hpp"
#include "platform/printing.hpp"
#include "platform/text.hpp"

namespace pelvaro::hardware {
[[nodiscard]] std::expected<std::uint64_t, SpoolerError> print_raw_to_spooler(std::string_view printer_name,
                                                               std::string_view document_name,
                                                               std::span<const std::uint8_t> bytes,
                                                               std::chrono::milliseconds printed_within) {
  // This check comes first, so a blank name is refused even when there are no bytes. A
  // default-built SpoolerError already means EmptyPrinterName.
  if (platform::is_blank(printer_name)) return std::unexpected(SpoolerError{});
  // Nothing to print (an empty label batch) makes no job: a spooler may
  // refuse an empty document, and the printer would only feed a blank one.
  if (bytes.empty()) return 0;
  auto done = platform::print_raw_job(std::string(printer_name), std::string(document_name), bytes, printed_within);
  if (done) return *done;

  const auto& f = done.error();
  platform::logger("pelvaro_pos::hardware")->warn("Yazıcı işi başarısız ({}): {}", printer_name, f.message);
  SpoolerError e;
  // The code is copied for each stage; the switch adds just the fields that the stage's message
  // needs.
  e.code = f.code;
  switch (f.stage) {
    case platform::RawPrintFailure::Stage::Open:
      e.kind = SpoolerError::Kind::OpenFailed;
      e.printer_name = std::string(printer_name);
      break;
    case platform::RawPrintFailure::Stage::StartDoc:
      e.kind = SpoolerError::Kind::StartDocFailed;
      break;
    case platform::RawPrintFailure::Stage::StartPage:
      e.kind = SpoolerError::Kind::StartPageFailed;
      break;
    case platform::RawPrintFailure::Stage::Write:
      e.kind = SpoolerError::Kind::WriteFailed;
      // Both numbers are kept so that the message can show how far a partial write got.
      e.written = f.written;
      e.expected = bytes.size();
      break;
    case platform::RawPrintFailure::Stage::NotPrinted:
      e.kind = SpoolerError::Kind::NotPrinted;
      e.printer_name = std::string(printer_name);
      // Whole seconds, rounded down: 5000 ms gives 5, 1500 ms gives 1.
      e.wait_secs = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(printed_within).count());
      break;
  }
  return std::unexpected(std::move(e));
}

[[nodiscard]] std::expected<std::vector<std::string>, SpoolerError> query_installed_printers() {
  auto names = platform::list_printers();
  // A failed query is answered as a success holding the single fallback name, so this function
  // itself returns no error. An empty list from a working service stays empty.
  if (!names) {
    platform::logger("pelvaro_pos::hardware")->warn("Yazıcı listesi alınamadı: {}", names.error().message);
    return std::vector<std::string>{std::string(kFallbackPrinterName)};
  }
  return collect_printer_names(*names);
}

std::vector<std::string> collect_printer_names(std::span<const std::string> raw_names) {
  std::vector<std::string> names;
  names.reserve(raw_names.size());
  for (const auto& raw : raw_names) {
    // A name of nothing but spaces is empty after the trim and is dropped. " Kasa ", "  " and
    // "Kasa" give "Kasa" twice.
    std::string name = platform::trim(platform::utf8_lossy(raw));
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace pelvaro::hardware
