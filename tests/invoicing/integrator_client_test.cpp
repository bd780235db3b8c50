/*
 * Exercises the mock integrator client from the outside: the client tests build one online or
 * offline, drive its coroutine operations to their end through run(), and check the result or the
 * error text. The online cases pin the signing delay, the hash and the links built from the
 * request, while the offline case shows that sending, login and status queries fail with separate
 * messages. The last test needs no client and compares the serialized request as exact text.
 */
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <chrono>

#include "invoicing/document_digest.hpp"
#include "invoicing/integrator_client.hpp"

namespace pelvaro {
namespace {

using invoicing::IntegratorResponse;
using invoicing::MockIntegratorClient;

// Drives one operation of the client to its end on a runtime of its own.
template <class T>
T run(asio::awaitable<T> op) {
  // co_spawn queues the coroutine and io.run() carries it through on this thread, returning once
  // no work is left. So out is filled before it is read, and the handler's reference to it is
  // still valid. An exception from the coroutine is rethrown in the handler and leaves through
  // io.run() into the test.
  asio::io_context io(1);
  std::optional<T> out;
  asio::co_spawn(io, std::move(op), [&](std::exception_ptr e, T r) {
    if (e) std::rethrow_exception(e);
    out.emplace(std::move(r));
  });
  io.run();
  return std::move(*out);
}

IntegratorInvoiceRequest request() {
  IntegratorInvoiceRequest r;
  r.invoice_uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
  r.invoice_no = "F7";
  // The quotes, backslash, line breaks and non-ASCII letter matter to RequestJson, which checks
  // which of them are escaped and which stay as they are.
  r.ubl_xml = "<?xml version=\"1.0\"?>\n<Invoice>\"ş\"\\</Invoice>\n";
  r.customer_title = "Nihai Tüketici";
  r.customer_tax_id = "11111111111";
  r.total_gross = 150;
  r.total_vat = 25;
  return r;
}

TEST(MockIntegrator, OnlineApprovesAfterTheSigningTime) {
  const MockIntegratorClient client(false);
  const auto started = std::chrono::steady_clock::now();
  const auto r = run(client.send_invoice(request()));
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_GE(waited, std::chrono::milliseconds(35));
  EXPECT_GE(r->elapsed_ms, 35.0);
  EXPECT_TRUE(r->success);
  EXPECT_EQ(r->result_code, 1000u);
  EXPECT_EQ(r->status, "APPROVED");
  EXPECT_EQ(r->invoice_no, "F7");
  EXPECT_EQ(r->message, "1000: e-Arşiv Fatura GİB Test Sandbox Tarafından Başarıyla İmzalandı ve Onaylandı");
  EXPECT_EQ(r->signed_hash, invoicing::sha256_lower_hex(request().ubl_xml));
  EXPECT_EQ(r->pdf_url,
            "https://earsivportal.efatura.gov.tr/earsiv-okuma/download?uuid=0f8fad5b-d9cb-469f-a165-70867728950e"
            "&token=sandbox");
  EXPECT_EQ(r->qr_code_url,
            "https://earsivportal.efatura.gov.tr/earsiv-sorgu?uuid=0f8fad5b-d9cb-469f-a165-70867728950e"
            "&faturano=F7&tutar=150");
}

TEST(MockIntegrator, LinkValuesArePercentEncoded) {
  invoicing::IntegratorSettings settings;
  // The trailing slash must not be doubled: the expected link has a single slash before its path.
  settings.portal_base = "http://127.0.0.1:9/";
  const MockIntegratorClient client(false, settings);
  auto req = request();
  // Encoding works on UTF-8 bytes, so ş becomes %C5%9F, and a space becomes %20 rather than a plus
  // sign.
  req.invoice_no = "A&B=1 #ş/?";
  req.total_gross = -150;
  const auto r = run(client.send_invoice(req));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->qr_code_url,
            "http://127.0.0.1:9/earsiv-sorgu?uuid=0f8fad5b-d9cb-469f-a165-70867728950e"
            "&faturano=A%26B%3D1%20%23%C5%9F%2F%3F&tutar=-150");
}

TEST(MockIntegrator, OfflineFailsEveryCallAtOnce) {
  const MockIntegratorClient client(true);
  const auto started = std::chrono::steady_clock::now();
  const auto sent = run(client.send_invoice(request()));
  // The bound lies below the 35 ms an online send takes at least, so a failure that first waited
  // out the signing would be caught.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(30));
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().display(),
            "İç Sistem Hatası: Ağ Kesintisi: Özel Entegratör API zaman aşımı (Timeout). Fatura Outbox kuyruğuna "
            "alınacak.");
  EXPECT_EQ(run(client.login()).error().display(),
            "İç Sistem Hatası: Ağ Kesintisi: Entegratör sunucusuna erişilemiyor (Sandbox Offline Simülasyonu)");
  EXPECT_EQ(run(client.query_status("u")).error().display(), "İç Sistem Hatası: Ağ Kesintisi: Durum sorgulanamadı");
}

TEST(MockIntegrator, LoginAndStatus) {
  const MockIntegratorClient client(false);
  const auto token = run(client.login());
  ASSERT_TRUE(token);
  EXPECT_EQ(token->size(), 40u);
  EXPECT_EQ(token->find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string::npos);
  EXPECT_EQ(*run(client.login()), *token);

  invoicing::IntegratorSettings settings;
  settings.sandbox_login_token = std::string(40, 'k');
  // The temporary client lives to the end of the full expression, so it outlasts the coroutine
  // that run() finishes within it.
  EXPECT_EQ(*run(MockIntegratorClient(false, settings).login()), std::string(40, 'k'));

  const auto status = run(client.query_status("any-uuid"));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->invoice_uuid, "any-uuid");
  EXPECT_EQ(status->invoice_no, "PLV2026000000001");
  EXPECT_EQ(status->message, "1000: Fatura Onaylı");
  EXPECT_EQ(status->signed_hash, std::optional<std::string>(""));
  EXPECT_EQ(status->elapsed_ms, 5.0);
  // Status links carry the uuid alone, without the token, number or amount found in the links of a
  // sent invoice.
  EXPECT_EQ(status->pdf_url, "https://earsivportal.efatura.gov.tr/earsiv-okuma/download?uuid=any-uuid");
  EXPECT_EQ(status->qr_code_url, "https://earsivportal.efatura.gov.tr/earsiv-sorgu?uuid=any-uuid");
}

TEST(MockIntegrator, RequestJson) {
  EXPECT_EQ(invoicing::serialize_integrator_invoice_request(request()),
            R"({"invoice_uuid":"0f8fad5b-d9cb-469f-a165-70867728950e","invoice_no":"F7",)"
            R"("ubl_xml":"<?xml version=\"1.0\"?>\n<Invoice>\"ş\"\\</Invoice>\n","customer_title":"Nihai Tüketici",)"
            R"("customer_tax_id":"11111111111","customer_email":null,"total_gross":150,"total_vat":25})");
}

}  // namespace
}  // namespace pelvaro
