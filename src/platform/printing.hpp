#pragma once
// The system's printer queues, through the CUPS client library: RAW jobs to
// a named queue (the bytes reach the device unchanged) and the list of
// queues. The server is the one libcups finds: CUPS_SERVER, client.conf, the
// local socket, or localhost.
#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace pelvaro::platform {

// How far a RAW job got before it failed. `code` is the IPP status (or the
// HTTP status where the server gave no IPP answer), `message` the library's
// own text for it.
struct RawPrintFailure {
  enum class Stage : std::uint8_t {
    Open,       // the queue could not be reached or does not exist
    StartDoc,   // the job was not created
    StartPage,  // the document could not be started
    Write,      // the bytes were not all taken, or the job was not accepted
    NotPrinted, // accepted, but the device had not taken it in time: cancelled
  };
  Stage stage = Stage::Open;
  std::uint32_t code = 0;
  std::string message;
  std::uint64_t written = 0;  // bytes taken before the failure (Write)
};

// Sends data as one RAW document of a new job on the queue `printer`
// (used as given). Returns the number of bytes taken. A job whose bytes did
// not all go out is cancelled, never left to print half.
//
// With `printed_within`, the job is followed until the server reports it
// completed (its device took it); one still waiting after that long (a
// printer switched off or unplugged) is cancelled and answered NotPrinted,
// so it never comes out later by itself.
[[nodiscard]] std::expected<std::uint64_t, RawPrintFailure> print_raw_job(
    const std::string& printer, const std::string& document, std::span<const std::uint8_t> data,
    std::chrono::milliseconds printed_within = std::chrono::milliseconds(0));

struct PrinterListFailure {
  std::string message;
};

// The queue names the server reports, in its order (instances left out).
// No queue at all is an empty list, not a failure.
[[nodiscard]] std::expected<std::vector<std::string>, PrinterListFailure> list_printers();

}  // namespace pelvaro::platform
