/*
 * Sends raw jobs to CUPS queues and lists queue names, over a fresh connection for each call. A
 * print confirms the queue, creates the job, starts its document, streams the bytes and finishes,
 * then may follow the job until it leaves the active ones. Each stage needs the one before it, and
 * a failure once the job exists also cancels it. Where an error text comes from the last error
 * libcups keeps, it is captured before cleanup calls can replace it.
 */
#include "platform/printing.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>

#include "platform/cups_library.hpp"
#include "platform/log.hpp"

namespace pelvaro::platform {
namespace {

// Connecting, and each later read or write on the connection, give up after
// this long: a stalled server ends the call with an error.
constexpr int kConnectMillis = 30'000;
constexpr double kIoSeconds = 30.0;
constexpr std::size_t kChunk = 64 * 1024;

struct HttpClose {
  void operator()(http_t* h) const { httpClose(h); }
};
using Http = std::unique_ptr<http_t, HttpClose>;

// Empty when no connection could be made, so callers test it first; otherwise the handle closes
// the connection on every way out of the caller.
Http connect_server() {
  // Forget this thread's cached choice, so each call follows the current
  // environment and client configuration.
  cupsSetServer(nullptr);
  Http http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMillis, nullptr));
  if (http) httpSetTimeout(http.get(), kIoSeconds, nullptr, nullptr);
  return http;
}

std::string last_error_text() {
  const char* s = cupsLastErrorString();
  return s && *s ? std::string(s) : std::string(ippErrorString(cupsLastError()));
}

std::string unreachable_text() {
  return fmt::format("yazdırma sunucusuna bağlanılamadı ({}:{})", cupsServer(), ippPort());
}

bool ipp_ok(ipp_status_t s) { return s <= IPP_STATUS_OK_EVENTS_COMPLETE; }

// Reads the last CUPS error, so call it right after the failing call and before cancel() or
// anything else that may replace that error.
RawPrintFailure failure(RawPrintFailure::Stage stage, std::uint64_t written = 0) {
  return RawPrintFailure{stage, static_cast<std::uint32_t>(cupsLastError()), last_error_text(), written};
}

// The job's state as the server reports it among `which` jobs of the queue;
// none when it is not among them.
std::optional<ipp_jstate_t> job_state(http_t* http, const std::string& printer, int job_id, int which) {
  cups_job_t* jobs = nullptr;
  const int n = cupsGetJobs2(http, &jobs, printer.c_str(), 0, which);
  std::optional<ipp_jstate_t> state;
  for (int i = 0; i < n; ++i) {
    if (jobs[i].id == job_id) state = jobs[i].state;
  }
  cupsFreeJobs(n, jobs);
  return state;
}

// Follows the job until it leaves the active ones or `within` has passed;
// its state then (still pending, held or processing when time ran out).
ipp_jstate_t follow_job(http_t* http, const std::string& printer, int job_id, std::chrono::milliseconds within) {
  constexpr auto kLook = std::chrono::milliseconds(100);
  const auto give_up = std::chrono::steady_clock::now() + within;
  for (;;) {
    // The look comes before the clock, so even a tiny limit gets one query. With 250 ms and quick
    // answers the looks fall near 0, 100, 200 and 300 ms, and the last one gives up.
    auto active = job_state(http, printer, job_id, CUPS_WHICHJOBS_ACTIVE);
    if (!active) break;
    if (std::chrono::steady_clock::now() >= give_up) return *active;
    std::this_thread::sleep_for(kLook);
  }
  // Off the active list the job may be completed, cancelled or aborted, so the full list is asked
  // which; a job not found there either counts as completed.
  return job_state(http, printer, job_id, CUPS_WHICHJOBS_ALL).value_or(IPP_JSTATE_COMPLETED);
}

}  // namespace

[[nodiscard]] std::expected<std::uint64_t, RawPrintFailure> print_raw_job(const std::string& printer, const std::string& document,
                                                           std::span<const std::uint8_t> data,
                                                           std::chrono::milliseconds printed_within) {
  if (const auto& loaded = cups_library_loaded(); !loaded) {
    return std::unexpected(RawPrintFailure{RawPrintFailure::Stage::Open, 0, loaded.error(), 0});
  }
  auto log = logger("pelvaro_pos::platform::printing");
  Http http = connect_server();
  if (!http) {
    return std::unexpected(RawPrintFailure{RawPrintFailure::Stage::Open,
                                           static_cast<std::uint32_t>(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE),
                                           unreachable_text(), 0});
  }

  // Opening the queue: it must exist on the server.
  cups_dest_t* dest = cupsGetNamedDest(http.get(), printer.c_str(), nullptr);
  if (dest == nullptr) {
    auto f = failure(RawPrintFailure::Stage::Open);
    // The last error can still read OK when no queue was found; a failure must not carry a success
    // code.
    if (f.code == static_cast<std::uint32_t>(IPP_STATUS_OK)) f.code = static_cast<std::uint32_t>(IPP_STATUS_ERROR_NOT_FOUND);
    log->warn("Yazıcı kuyruğu bulunamadı ({}): {}", printer, f.message);
    return std::unexpected(std::move(f));
  }
  cupsFreeDests(1, dest);

  const int job_id = cupsCreateJob(http.get(), printer.c_str(), document.c_str(), 0, nullptr);
  if (job_id == 0) {
    auto f = failure(RawPrintFailure::Stage::StartDoc);
    log->warn("CUPS işi oluşturulamadı ({}): {}", printer, f.message);
    return std::unexpected(std::move(f));
  }

  auto cancel = [&] { cupsCancelJob2(http.get(), printer.c_str(), job_id, 0); };

  // The final 1 marks this as the job's last document, so the server need not wait for more.
  if (cupsStartDocument(http.get(), printer.c_str(), job_id, document.c_str(), CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    auto f = failure(RawPrintFailure::Stage::StartPage);
    cancel();
    return std::unexpected(std::move(f));
  }

  std::uint64_t written = 0;
  while (written < data.size()) {
    // written grows only after a whole chunk is taken: 150000 bytes go out as 65536, 65536 and
    // 18928, and a failure on the third reports 131072. Empty data skips the loop.
    const std::size_t n = std::min(kChunk, data.size() - static_cast<std::size_t>(written));
    if (cupsWriteRequestData(http.get(), reinterpret_cast<const char*>(data.data() + written), n) !=
        HTTP_STATUS_CONTINUE) {
      auto f = failure(RawPrintFailure::Stage::Write, written);
      // Ends the request, then drops the half-sent job.
      cupsFinishDocument(http.get(), printer.c_str());
      cancel();
      return std::unexpected(std::move(f));
    }
    written += n;
  }

  // The server gives its verdict on the document here, so this can fail with written already equal
  // to the full size.
  if (!ipp_ok(cupsFinishDocument(http.get(), printer.c_str()))) {
    auto f = failure(RawPrintFailure::Stage::Write, written);
    cancel();
    return std::unexpected(std::move(f));
  }
  // At the default of 0 the function returns once the server has accepted the job, printed or not.
  if (printed_within.count() > 0) {
    const ipp_jstate_t state = follow_job(http.get(), printer, job_id, printed_within);
    // Covers jobs the server aborted or cancelled as well as those still waiting; code is then a
    // job state, not an IPP status.
    if (state != IPP_JSTATE_COMPLETED) {
      cancel();
      return std::unexpected(RawPrintFailure{
          RawPrintFailure::Stage::NotPrinted, static_cast<std::uint32_t>(state),
          fmt::format("iş {} ms içinde basılmadı (iş durumu {}), iptal edildi", printed_within.count(),
                      static_cast<int>(state)),
          written});
    }
  }
  return written;
}

[[nodiscard]] std::expected<std::vector<std::string>, PrinterListFailure> list_printers() {
  if (const auto& loaded = cups_library_loaded(); !loaded) return std::unexpected(PrinterListFailure{loaded.error()});
  Http http = connect_server();
  if (!http) {
    return std::unexpected(PrinterListFailure{unreachable_text()});
  }
  cups_dest_t* dests = nullptr;
  const int n = cupsGetDests2(http.get(), &dests);
  std::vector<std::string> names;
  if (n == 0) {
    cupsFreeDests(n, dests);
    // The server answers "not found" when it has no queue.
    const ipp_status_t s = cupsLastError();
    // A count of 0 alone can't tell a server without queues from a failed request, so the status
    // decides.
    if (ipp_ok(s) || s == IPP_STATUS_ERROR_NOT_FOUND) return names;
    return std::unexpected(PrinterListFailure{last_error_text()});
  }
  for (int i = 0; i < n; ++i) {
    // An instance is a saved set of options for a queue and carries that queue's name, so keeping
    // it would repeat the name.
    if (dests[i].instance == nullptr && dests[i].name != nullptr) names.emplace_back(dests[i].name);
  }
  cupsFreeDests(n, dests);
  return names;
}

}  // namespace pelvaro::platform
