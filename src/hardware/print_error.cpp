/*
 * Turns a printing error into the one message the command answers with. The overloads for network
 * and queue errors word the failure itself; the PrintError overload visits the variant and puts
 * the channel's prefix before that text. An Internal text passes through without a prefix.
 */
#include "hardware/print_error.hpp"

#include <fmt/format.h>

namespace pelvaro::hardware {

std::string error_text(const NetworkPrinterError& e) {
  using K = NetworkPrinterError::Kind;
  // Only the fields that belong to the kind are read. InvalidAddress leaves the switch for the
  // last return, which therefore also serves a value outside the enum.
  switch (e.kind) {
    case K::ConnectFailed:
      return fmt::format("Yazıcıya bağlanılamadı ({}:{}): {}", e.host, e.port, e.system_error);
    case K::ConnectTimeout:
      return fmt::format("Yazıcı bağlantı zaman aşımına uğradı ({}:{}, {}s)", e.host, e.port, e.timeout_secs);
    case K::WriteFailed:
      return fmt::format("Veri gönderilirken hata oluştu: {}", e.system_error);
    case K::FlushFailed:
      return fmt::format("Flush hatası: {}", e.system_error);
    case K::InvalidAddress:
      break;
  }
  return "Geçersiz host/IP adresi";
}

std::string error_text(const SpoolerError& e) {
  using K = SpoolerError::Kind;
  // A default-built SpoolerError has the kind EmptyPrinterName and ends at the last return.
  switch (e.kind) {
    case K::EmptyPrinterName:
      break;
    case K::OpenFailed:
      return fmt::format("Yazıcı açılamadı: '{}' (CUPS Hata Kodu: {})", e.printer_name, e.code);
    case K::StartDocFailed:
      return fmt::format("Belge başlatılamadı (CUPS hatası: {})", e.code);
    case K::StartPageFailed:
      return fmt::format("Sayfa başlatılamadı (CUPS hatası: {})", e.code);
    case K::WriteFailed:
      // With code 5 and 512 of 2048 bytes written, the bracket reads "(CUPS hatası: 5, yazılan:
      // 512/2048)".
      return fmt::format("Yazıcıya bayt yazılamadı (CUPS hatası: {}, yazılan: {}/{})", e.code, e.written,
                         e.expected);
    case K::NotPrinted:
      return fmt::format("Yazıcı '{}' fişi {} saniye içinde basmadı; bekleyen iş iptal edildi (yazıcı kapalı, "
                         "kağıtsız veya bağlantısız olabilir)",
                         e.printer_name, e.wait_secs);
    case K::System:
      return fmt::format("Sistem hatası: {}", e.text);
  }
  return "Yazıcı adı boş olamaz";
}

std::string error_text(const PrintError& e) {
  // One call operator for each alternative: std::visit does not compile if one is missing. The
  // inner error_text calls pick their overload by argument type, so this function does not call
  // itself.
  struct Visit {
    std::string operator()(const NetworkPrinterError& n) const {
      return fmt::format("Ağ Yazıcı Hatası: {}", error_text(n));
    }
    std::string operator()(const SpoolerError& s) const {
      return fmt::format("CUPS Yazdırma Hatası: {}", error_text(s));
    }
    std::string operator()(const PrintError::InvalidConfig& c) const {
      return fmt::format("Geçersiz yazıcı yapılandırması: {}", c.text);
    }
    std::string operator()(const PrintError::Internal& i) const { return i.text; }
  };
  return std::visit(Visit{}, e.value);
}

}  // namespace pelvaro::hardware
