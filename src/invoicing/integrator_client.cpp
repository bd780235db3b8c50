/*
 * Simulates an e-Archive integrator without any network call: answers are built from the request
 * and the settings. The offline flag, fixed at construction, is tested first in each operation and
 * turns it into an error. Otherwise sending waits on a timer and approves, while login and the
 * status query answer without waiting. No invoice is remembered between calls, so a status query
 * knows nothing of what was sent.
 */
#include "invoicing/integrator_client.hpp"

#include <fmt/format.h>

#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>

#include "invoicing/document_digest.hpp"
#include "json/json.hpp"
#include "platform/clock.hpp"
#include "sales/retail_invoice.hpp"

namespace pelvaro::invoicing {
namespace {

constexpr std::chrono::milliseconds kSandboxSigningTime{35};

db::DbError outage(const char* text) { return db::DbError::internal(text); }

}  // namespace

// Only the values are percent-encoded; path and keys go in as written, so they must already be fit
// for a URL. Two pairs after "/earsiv-sorgu" give "/earsiv-sorgu?uuid=U&faturano=N".
std::string MockIntegratorClient::link(std::string_view path,
                                       std::initializer_list<std::pair<std::string_view, std::string_view>> query) const {
  // Trailing slashes are dropped because each path begins with its own; a base ending in "/" would
  // otherwise give "//".
  std::string_view base = settings_.portal_base;
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  std::string out = fmt::format("{}{}", base, path);
  char separator = '?';
  for (const auto& [key, value] : query) {
    out += separator;
    out += key;
    out += '=';
    out += sales::percent_encode(value);
    separator = '&';
  }
  return out;
}

asio::awaitable<db::DbResult<std::string>> MockIntegratorClient::login() const {
  if (simulate_offline_)
    co_return std::unexpected(
        outage("Ağ Kesintisi: Entegratör sunucusuna erişilemiyor (Sandbox Offline Simülasyonu)"));
  co_return settings_.sandbox_login_token;
}

// The request is held by reference across the wait, so the caller must keep both it and this
// client alive until the coroutine finishes.
asio::awaitable<db::DbResult<IntegratorResponse>> MockIntegratorClient::send_invoice(
    const IntegratorInvoiceRequest& request) const {
  const auto started = std::chrono::steady_clock::now();
  // Tested before the timer starts, so a simulated outage answers at once although its text speaks
  // of a timeout.
  if (simulate_offline_)
    co_return std::unexpected(
        outage("Ağ Kesintisi: Özel Entegratör API zaman aşımı (Timeout). Fatura Outbox kuyruğuna alınacak."));

  // The sandbox's signing time, waited on the runtime's timer. A cancelled
  // wait (the runtime going away) still answers.
  asio::steady_timer timer(co_await asio::this_coro::executor, kSandboxSigningTime);
  std::error_code ignored;
  // redirect_error puts the timer's error into the variable; with plain use_awaitable a cancelled
  // wait would throw out of the coroutine.
  co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));

  IntegratorResponse r;
  r.invoice_uuid = request.invoice_uuid;
  r.invoice_no = request.invoice_no;
  r.status = "APPROVED";
  r.message = "1000: e-Arşiv Fatura GİB Test Sandbox Tarafından Başarıyla İmzalandı ve Onaylandı";
  r.pdf_url = link("/earsiv-okuma/download", {{"uuid", request.invoice_uuid}, {"token", settings_.pdf_link_token}});
  const std::string amount = fmt::format("{}", request.total_gross);
  r.qr_code_url =
      link("/earsiv-sorgu", {{"uuid", request.invoice_uuid}, {"faturano", request.invoice_no}, {"tutar", amount}});
  // A digest of the XML as sent, so the same text gives the same value on each send.
  r.signed_hash = sha256_lower_hex(request.ubl_xml);
  // Measured on the steady clock from before the wait, so it includes the signing time.
  r.elapsed_ms = platform::milliseconds_since(started);
  r.result_code = 1000;
  r.success = true;
  co_return r;
}

// Any UUID is reported as approved, with the same fixed number and elapsed time; only the UUID and
// the links vary with the argument.
asio::awaitable<db::DbResult<IntegratorResponse>> MockIntegratorClient::query_status(
    const std::string& invoice_uuid) const {
  if (simulate_offline_) co_return std::unexpected(outage("Ağ Kesintisi: Durum sorgulanamadı"));
  IntegratorResponse r;
  r.invoice_uuid = invoice_uuid;
  r.invoice_no = "PLV2026000000001";
  r.status = "APPROVED";
  r.message = "1000: Fatura Onaylı";
  r.pdf_url = link("/earsiv-okuma/download", {{"uuid", invoice_uuid}});
  r.qr_code_url = link("/earsiv-sorgu", {{"uuid", invoice_uuid}});
  r.signed_hash = std::string();
  r.elapsed_ms = 5.0;
  r.result_code = 1000;
  r.success = true;
  co_return r;
}

std::string serialize_integrator_invoice_request(const IntegratorInvoiceRequest& request) {
  return json::to_json(request);
}

}  // namespace pelvaro::invoicing
