#pragma once
// The e-Archive integrator ("Özel Entegratör") that signs and reports an
// invoice, reached only through IntegratorClient. Its operations are
// coroutines driven by the caller's asio runtime; every failure is a
// DbError. MockIntegratorClient is the simulated integrator (a sandbox):
// it approves every invoice after 35 ms, or fails every call when told to
// simulate an outage.
#include <asio/awaitable.hpp>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "db/error.hpp"
#include "json/types/invoice_types.hpp"

namespace pelvaro::invoicing {

struct IntegratorResponse {
  std::string invoice_uuid;
  std::string invoice_no;
  std::string status;  // "APPROVED"
  std::string message;
  std::string pdf_url;
  std::string qr_code_url;
  std::optional<std::string> signed_hash;
  double elapsed_ms = 0.0;
  std::uint32_t result_code = 0;  // 1000: accepted
  bool success = false;
};

class IntegratorClient {
 public:
  virtual ~IntegratorClient() = default;
  // An access token of the integrator's session.
  virtual asio::awaitable<db::DbResult<std::string>> login() const = 0;
  virtual asio::awaitable<db::DbResult<IntegratorResponse>> send_invoice(
      const IntegratorInvoiceRequest& request) const = 0;
  virtual asio::awaitable<db::DbResult<IntegratorResponse>> query_status(const std::string& invoice_uuid) const = 0;
};

// Where the simulated integrator's links point, and its sandbox values.
struct IntegratorSettings {
  std::string portal_base = "https://earsivportal.efatura.gov.tr";  // scheme and host of the e-Archive portal
  std::string pdf_link_token = "sandbox";                            // marks a PDF link as a sandbox link
  // The session token the sandbox hands out: a secret of the integrator
  // account, kept out of every log line and every answer but login's.
  std::string sandbox_login_token = "plv_sandbox_earsiv_token_000000000000001";
};

class MockIntegratorClient final : public IntegratorClient {
 public:
  explicit MockIntegratorClient(bool simulate_offline, IntegratorSettings settings = {})
      : simulate_offline_(simulate_offline), settings_(std::move(settings)) {}

  asio::awaitable<db::DbResult<std::string>> login() const override;
  asio::awaitable<db::DbResult<IntegratorResponse>> send_invoice(
      const IntegratorInvoiceRequest& request) const override;
  asio::awaitable<db::DbResult<IntegratorResponse>> query_status(const std::string& invoice_uuid) const override;

  bool simulate_offline() const { return simulate_offline_; }

 private:
  std::string link(std::string_view path, std::initializer_list<std::pair<std::string_view, std::string_view>> query) const;

  const bool simulate_offline_;
  const IntegratorSettings settings_;
};

// The request as one compact JSON object, keys in field order, a missing
// e-mail as null: also the payload of an "EARSIV_INVOICE" outbox event.
std::string serialize_integrator_invoice_request(const IntegratorInvoiceRequest& request);

}  // namespace pelvaro::invoicing
