#include <cups/cups.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "hardware/tcp_printer.hpp"
#include "printer_cups_server.hpp"
#include "printer_listener.hpp"
#include "receipt_golden.hpp"
#include "support/core_fixture.hpp"
#include "support/run_process.hpp"

namespace pelvaro::test {
namespace {

std::string network_target(std::string_view host, std::uint16_t port) {
  return R"({"type":"network","config":{"host":")" + std::string(host) + R"(","port":)" + std::to_string(port) + "}}";
}
std::string usb_target(std::string_view name) {
  return R"({"type":"usb","config":{"printer_name":")" + std::string(name) + R"("}})";
}
std::string receipt_args(const std::string& target) {
  return R"({"job":{"target":)" + target + "," + std::string(kFullJobJsonFields) + "}}";
}

constexpr std::string_view kShirtLabel =
    R"({"product_name":"Gömlek","model_code":"M-100","color":"Mavi","size":"L","price_tl":"499,90",)"
    R"("barcode":"869000000123","quantity":2})";

std::string label_args(const std::string& target, std::string_view format, std::string_view labels) {
  return R"({"target":)" + target + R"(,"format":")" + std::string(format) + R"(","labels":[)" + std::string(labels) +
         "]}";
}

class PrinterCommands : public CoreFixture {
 protected:
  void SetUp() override {
#if PELVARO_TEST_HOOKS
    hardware::test_hooks::allow_loopback_printer(true);
#endif
    CoreFixture::SetUp();
  }
  void TearDown() override {
    CoreFixture::TearDown();
#if PELVARO_TEST_HOOKS
    hardware::test_hooks::allow_loopback_printer(false);
#endif
  }
};

#if PELVARO_TEST_HOOKS
#define NEEDS_LOOPBACK_PRINTERS() (void)0
#else
#define NEEDS_LOOPBACK_PRINTERS() GTEST_SKIP() << "loopback printers need a build with PELVARO_TEST_HOOKS"
#endif

TEST_F(PrinterCommands, PrintReceiptToANetworkPrinter) {
  NEEDS_LOOPBACK_PRINTERS();
  PrinterListener printer;
  const std::string raw = ok("print_receipt", receipt_args(network_target("127.0.0.1", printer.port())));
  const auto answer = nlohmann::json::parse(raw);
  auto got = printer.received();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, kFullReceipt);
  EXPECT_EQ(answer["success"], true);
  EXPECT_EQ(answer["bytes_sent"], got->size());
  EXPECT_EQ(answer["target_description"], "Ağ TCP/IP (127.0.0.1:" + std::to_string(printer.port()) + ")");
  EXPECT_TRUE(answer["duration_ms"].is_number_float());
  // Keys in their order.
  EXPECT_TRUE(raw.starts_with(R"({"success":true,"bytes_sent":895,"target_description":)")) << raw;
}

TEST_F(PrinterCommands, PrintReceiptRefusals) {
  EXPECT_EQ(fails("print_receipt", receipt_args(network_target("  ", 9100))),
            "Ağ Yazıcı Hatası: Geçersiz host/IP adresi");
  EXPECT_EQ(fails("print_receipt", receipt_args(network_target("8.8.8.8", 9100))),
            "Ağ Yazıcı Hatası: Geçersiz host/IP adresi");
  EXPECT_TRUE(fails("print_receipt", R"({"job":{"target":{"type":"serial","config":{}}}})")
                  .starts_with("Geçersiz argüman: `job`"));
}

TEST_F(PrinterCommands, LabelsToANetworkPrinter) {
  NEEDS_LOOPBACK_PRINTERS();
  PrinterListener printer;
  const auto answer = nlohmann::json::parse(
      ok("print_variant_labels", label_args(network_target("127.0.0.1", printer.port()), "tspl", kShirtLabel)));
  auto got = printer.received();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got,
            "SIZE 50 mm, 30 mm\nGAP 3 mm, 0 mm\nDIRECTION 1\nCLS\nCODEPAGE 857\n"
            "TEXT 30,25,\"3\",0,1,1,\"G\x94mlek\"\n"
            "TEXT 30,65,\"2\",0,1,1,\"Model: M-100\"\n"
            "TEXT 30,95,\"2\",0,1,1,\"Renk: Mavi  Beden: L\"\n"
            "BARCODE 30,130,\"EAN13\",65,1,0,2,4,\"8690000001231\"\n"
            "TEXT 30,215,\"4\",0,1,1,\"499,90 TL\"\n"
            "PRINT 2\n");
  EXPECT_EQ(answer["bytes_sent"], got->size());
  EXPECT_EQ(answer["target_description"], "Ağ Barkod Yazıcı (127.0.0.1:" + std::to_string(printer.port()) + ")");
}

TEST_F(PrinterCommands, LabelRefusalsSendNothing) {
  NEEDS_LOOPBACK_PRINTERS();
  PrinterListener printer;
  const std::string target = network_target("127.0.0.1", printer.port());
  std::string bad(kShirtLabel);
  bad.replace(bad.find("869000000123"), 12, "869 000");
  EXPECT_EQ(fails("print_variant_labels", label_args(target, "zpl", std::string(kShirtLabel) + "," + bad)),
            "Geçersiz yazıcı yapılandırması: Geçersiz barkod: 869 000");
  for (const char* format : {"TSPL", "Zpl"}) {
    EXPECT_TRUE(fails("print_variant_labels", label_args(target, format, kShirtLabel))
                    .starts_with("Geçersiz argüman: `format` alanında bilinmeyen seçenek"))
        << format;
  }
  // Nothing reached the printer: it is still waiting for its first connection.
  EXPECT_FALSE(printer.received(std::chrono::seconds(0)).has_value());
}

TEST_F(PrinterCommands, EmptyLabelListSendsAnEmptyStream) {
  NEEDS_LOOPBACK_PRINTERS();
  PrinterListener printer;
  const auto answer =
      nlohmann::json::parse(ok("print_variant_labels", label_args(network_target("127.0.0.1", printer.port()), "zpl", "")));
  EXPECT_EQ(answer["success"], true);
  EXPECT_EQ(answer["bytes_sent"], 0);
  EXPECT_EQ(printer.received(), std::optional<std::string>(""));
}

TEST_F(PrinterCommands, SystemPrinters) {
  PrinterListener device;
  PrivateCupsServer cups({{"Kasa_Fis", device.port()}});
  if (!cups.failure().empty()) GTEST_SKIP() << "no private CUPS scheduler: " << cups.failure();

  EXPECT_EQ(ok("get_installed_printers"), R"(["Kasa_Fis"])");
  const auto answer = nlohmann::json::parse(ok("print_receipt", receipt_args(usb_target("Kasa_Fis"))));
  EXPECT_EQ(answer["target_description"], "USB/CUPS (Kasa_Fis)");
  auto got = device.received();
  ASSERT_TRUE(got.has_value()) << cups.log();
  EXPECT_EQ(*got, kFullReceipt);
  EXPECT_EQ(fails("print_receipt", receipt_args(usb_target("Kasa_Yok"))),
            "CUPS Yazdırma Hatası: Yazıcı açılamadı: 'Kasa_Yok' (CUPS Hata Kodu: 1030)");

  // The same list from the shell.
  auto cli = run_cli(dir_.file("cli.db"), {"call", "get_installed_printers"});
  EXPECT_EQ(cli.exit_code, 0) << cli.err;
  EXPECT_NE(cli.out.find(R"(["Kasa_Fis"])"), std::string::npos) << cli.out;
}

TEST_F(PrinterCommands, EmptyLabelBatchToASystemPrinterSendsNoJob) {
  PrinterListener device;
  PrivateCupsServer cups({{"Etiket", device.port()}});
  if (!cups.failure().empty()) GTEST_SKIP() << "no private CUPS scheduler: " << cups.failure();

  const auto answer = nlohmann::json::parse(ok("print_variant_labels", label_args(usb_target("Etiket"), "tspl", "")));
  EXPECT_EQ(answer["success"], true);
  EXPECT_EQ(answer["bytes_sent"], 0);
  EXPECT_EQ(answer["target_description"], "USB Barkod Yazıcı (Etiket)");
  cups_job_t* jobs = nullptr;
  EXPECT_EQ(cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Etiket", 0, CUPS_WHICHJOBS_ALL), 0) << cups.log();
  cupsFreeJobs(0, jobs);
  EXPECT_FALSE(device.received(std::chrono::seconds(1)).has_value());
}

// The loopback switch lives in the test host only: the program refuses
// 127.0.0.1 whatever its environment says.
TEST(PrinterShell, OnlyTheTestHostPrintsToLoopback) {
  TempDir dir;
  const std::string db = dir.file("shell.db");
  const std::map<std::string, std::string> env{{"PELVARO_TEST_LOOPBACK_PRINTERS", "1"}};
  {
    PrinterListener printer;
    auto r = run_cli(db, {"call", "print_receipt", receipt_args(network_target("127.0.0.1", printer.port()))}, env);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Ağ Yazıcı Hatası: Geçersiz host/IP adresi\n");
    EXPECT_FALSE(printer.received(std::chrono::seconds(0)).has_value());
  }
  PrinterListener printer;
  auto r = run_test_cli(db, {"call", "print_receipt", receipt_args(network_target("127.0.0.1", printer.port()))}, env);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  auto got = printer.received();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, kFullReceipt);
}

}  // namespace
}  // namespace pelvaro::test
