#pragma once
// Why a receipt or a label batch did not reach its printer. Each error's
// text is the one message the print command answers with.
#include <cstdint>
#include <string>
#include <variant>

namespace pelvaro::hardware {

struct NetworkPrinterError {
  enum class Kind : std::uint8_t { ConnectFailed, ConnectTimeout, WriteFailed, FlushFailed, InvalidAddress };
  Kind kind = Kind::InvalidAddress;
  std::string host;               // trimmed (ConnectFailed, ConnectTimeout)
  std::uint16_t port = 0;         // ConnectFailed, ConnectTimeout
  std::uint64_t timeout_secs = 0; // ConnectTimeout
  std::string system_error;       // ConnectFailed, WriteFailed, FlushFailed

  static NetworkPrinterError invalid_address() { return {}; }
};

struct SpoolerError {
  enum class Kind : std::uint8_t {
    EmptyPrinterName,
    OpenFailed,
    StartDocFailed,
    StartPageFailed,
    WriteFailed,
    NotPrinted,  // accepted, not printed in time: the job was cancelled
    System
  };
  Kind kind = Kind::EmptyPrinterName;
  std::string printer_name;  // OpenFailed, NotPrinted; untrimmed
  std::uint64_t wait_secs = 0;  // NotPrinted
  std::uint32_t code = 0;    // OpenFailed … WriteFailed
  std::uint64_t written = 0; // WriteFailed
  std::uint64_t expected = 0;
  std::string text;          // System
};

struct PrintError {
  struct InvalidConfig {
    std::string text;
  };
  // A fault of the program itself (a built-in template that does not
  // load); its text is answered as it is.
  struct Internal {
    std::string text;
  };
  std::variant<NetworkPrinterError, SpoolerError, InvalidConfig, Internal> value;
};

std::string error_text(const NetworkPrinterError& e);
std::string error_text(const SpoolerError& e);
std::string error_text(const PrintError& e);

}  // namespace pelvaro::hardware
