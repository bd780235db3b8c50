// The card commands as the pages call them, the terminal factory and the
// terminal error texts.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gmp3_test_peer.hpp"
#include "hardware/okc/android_pos_client.hpp"
#include "hardware/okc/gmp3_client.hpp"
#include "hardware/okc/gmp3_frame.hpp"
#include "hardware/okc/mock_pos.hpp"
#include "hardware/okc/payment_terminal.hpp"
#include "support/core_fixture.hpp"
#include "support/run_process.hpp"

namespace pelvaro::hardware::okc {
namespace {

using namespace std::chrono_literals;

class CardCommands : public test::CoreFixture {};

TEST_F(CardCommands, SaleWithoutModeAnswersFromTheSimulator) {
  const auto j = nlohmann::ordered_json::parse(ok("process_card_payment", R"({"amountKurus":12345,"installment":1})"));
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"success", "provision_code", "rrn", "card_masked_pan", "card_brand",
                                            "slip_merchant_copy", "slip_customer_copy", "amount_kurus", "installment",
                                            "timestamp"}));
  EXPECT_EQ(j["success"], true);
  EXPECT_EQ(j["card_masked_pan"], "5400 **** **** 8812");
  EXPECT_EQ(j["card_brand"], "Mastercard / Bonus");
  EXPECT_EQ(j["amount_kurus"], 12345);
  EXPECT_EQ(j["installment"], 1);
  const std::string merchant = j["slip_merchant_copy"];
  EXPECT_NE(merchant.find("\nTAKSİT: TEK ÇEKİM\nTUTAR: 123.45 TL\n"), std::string::npos) << merchant;
  const auto s = j["timestamp"].get<std::uint64_t>();
  EXPECT_EQ(j["provision_code"], fmt::format("{:06}", (7 * s) % 1'000'000));
  EXPECT_EQ(j["rrn"], fmt::format("{:012}", s % 1'000'000'000'000ULL));
}

TEST_F(CardCommands, SimulatorAnswersAndRefusals) {
  struct Case {
    const char* name;
    bool sale;
    std::string args;
    std::string answer;  // JSON, or the error text
    bool fails;
  };
  const std::string instant = R"("mode":{"config":{"latency_ms":0},"mode":"mock"})";
  const std::vector<Case> cases{
      {"zero amount", true, R"({"amountKurus":0,"installment":1})",
       "Geçersiz Ödeme Tutarı: 0 kuruş (0 veya negatif olamaz)", true},
      {"negative amount", true, R"({"amountKurus":-250,"installment":1,"mode":null})",
       "Geçersiz Ödeme Tutarı: -250 kuruş (0 veya negatif olamaz)", true},
      {"six installments", true, R"({"amountKurus":100,"installment":6,)" + instant + "}", "6 TAKSİT", false},
      {"cancel without mode", false, R"({"referenceId":"RRN-42"})", "true", false},
      {"cancel, config first", false, R"({"referenceId":"RRN-42",)" + instant + "}", "true", false},
      {"cancel of a blank reference", false, R"({"referenceId":"   "})", "Protokol / Veri Hatası: Geçersiz referans ID",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const char* command = c.sale ? "process_card_payment" : "cancel_card_payment";
    if (c.fails) {
      EXPECT_EQ(fails(command, c.args), c.answer);
    } else if (c.sale) {
      EXPECT_NE(ok(command, c.args).find(c.answer), std::string::npos);
    } else {
      EXPECT_EQ(ok(command, c.args), c.answer);
    }
  }
}

TEST_F(CardCommands, ArgumentErrorsComeBeforeAnyTerminal) {
  const std::vector<std::string> bad{
      R"({"amountKurus":100,"installment":300})",
      R"({"amountKurus":100.5,"installment":1})",
      R"({"amountKurus":100,"installment":1,"mode":{"mode":"gmp3_tcp","config":{"host":"127.0.0.1","port":70000}}})",
      R"({"amountKurus":100,"installment":1,"mode":{"mode":"gmp3_tcp","config":{"host":"127.0.0.1"}}})",
      R"({"amountKurus":100,"installment":1,"mode":{"mode":"bluetooth","config":{}}})",
      R"({"amountKurus":100,"installment":1,"mode":{"mode":"mock"}})",
  };
  for (const auto& args : bad) EXPECT_TRUE(fails("process_card_payment", args).starts_with("Geçersiz argüman: `")) << args;
}

TEST_F(CardCommands, Gmp3ModeReachesTheTerminal) {
  test::Gmp3Peer peer({{build_gmp3_frame(0x11, std::vector<std::uint8_t>{0x05})}});
  EXPECT_EQ(fails("process_card_payment",
                  fmt::format(R"({{"amountKurus":12345,"installment":1,"mode":{{"config":{{"port":{},"host":"  127.0.0.1 ",)"
                              R"("terminal":"K2"}},"mode":"gmp3_tcp"}}}})",
                              peer.port())),
            "Banka/POS Ödemeyi Reddetti [Kod: 0x05]: ÖKC / Banka provizyonu onaylamadı");
  EXPECT_EQ(peer.request(), (std::vector<std::uint8_t>{0x02, 0x10, 0x00, 0x09, 0, 0, 0, 0, 0, 0, 0x30, 0x39, 0x01, 0xFC,
                                                       0x2E, 0x03}));

  test::Gmp3Peer canceller({{build_gmp3_frame(0x21, std::vector<std::uint8_t>{0x00})}});
  EXPECT_EQ(ok("cancel_card_payment",
               fmt::format(R"({{"referenceId":" R-7 ","mode":["gmp3_tcp",{{"host":"127.0.0.1","port":{}}}]}})",
                           canceller.port())),
            "true");
}

TEST_F(CardCommands, AndroidModeReachesTheTerminal) {
  httplib::Server app;
  app.Post("/api/v1/sale", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"status":"APPROVED","card_masked_pan":"4111 1111 1111 1111","rrn":"R9"})", "application/json");
  });
  const int port = app.bind_to_any_port("127.0.0.1");
  std::thread t([&] { app.listen_after_bind(); });
  while (!app.is_running()) std::this_thread::sleep_for(1ms);
  const auto j = nlohmann::json::parse(
      ok("process_card_payment",
         fmt::format(R"({{"amountKurus":500,"installment":0,"mode":{{"mode":"android_rest","config":{{"base_url":"http://127.0.0.1:{}/"}}}}}})",
                     port)));
  app.stop();
  t.join();
  EXPECT_EQ(j["card_masked_pan"], "4111 11** **** 1111");
  EXPECT_EQ(j["rrn"], "R9");
  EXPECT_EQ(j["amount_kurus"], 500);
}

TEST_F(CardCommands, FromTheShell) {
  auto r = test::run_cli(path_, {"call", "process_card_payment",
                                 R"({"amountKurus":250,"installment":2,"mode":{"mode":"mock","config":{"latency_ms":0}}})"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find(R"("amount_kurus":250,"installment":2)"), std::string::npos) << r.out;
  auto bad = test::run_cli(path_, {"call", "cancel_card_payment", R"({"referenceId":""})"});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_NE((bad.out + bad.err).find("Protokol / Veri Hatası: Geçersiz referans ID"), std::string::npos);
}

TEST(PaymentTerminalFactory, BuildsTheSelectedTerminal) {
  using M = PosDeviceMode;
  auto mock_default = create_payment_terminal(M{M::Mock{}});
  auto* m1 = dynamic_cast<MockPosTerminal*>(mock_default.get());
  ASSERT_NE(m1, nullptr);
  EXPECT_EQ(m1->latency_ms(), 400U);
  auto mock_250 = create_payment_terminal(M{M::Mock{250}});
  EXPECT_EQ(dynamic_cast<MockPosTerminal&>(*mock_250).latency_ms(), 250U);

  auto gmp3 = create_payment_terminal(M{M::Gmp3Tcp{" \t192.168.1.50  ", 5555}});
  auto* g = dynamic_cast<Gmp3Client*>(gmp3.get());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->host(), "192.168.1.50");
  EXPECT_EQ(g->port(), 5555);
  EXPECT_EQ(g->read_timeout(), std::chrono::seconds(45));
  EXPECT_EQ(g->display_name(), "GİB GMP-3 TCP/IP ÖKC Terminali");

  auto android = create_payment_terminal(M{M::AndroidRest{"http://10.0.0.7:8080///"}});
  auto* a = dynamic_cast<AndroidPosClient*>(android.get());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->base_url(), "http://10.0.0.7:8080");
  EXPECT_EQ(a->display_name(), "Android ÖKC / REST Terminali");
}

TEST(PaymentTerminalError, DisplayTexts) {
  using E = PaymentTerminalError;
  struct Case {
    E error;
    std::string text;
  };
  const std::vector<Case> cases{
      {E::connection_failed("x"), "EFT-POS Cihazına Bağlanılamadı: x"},
      {E::timeout("y"), "İşlem Zaman Aşımına Uğradı: y"},
      {E::declined("0x05", "red"), "Banka/POS Ödemeyi Reddetti [Kod: 0x05]: red"},
      {E::cancelled(), "İşlem Kullanıcı/Kasiyer Tarafından İptal Edildi"},
      {E::invalid_amount(-9'223'372'036'854'775'807 - 1),
       "Geçersiz Ödeme Tutarı: -9223372036854775808 kuruş (0 veya negatif olamaz)"},
      {E::protocol("z"), "Protokol / Veri Hatası: z"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_text(c.error), c.text);
}

}  // namespace
}  // namespace pelvaro::hardware::okc
