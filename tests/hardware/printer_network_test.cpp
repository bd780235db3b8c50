#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hardware/receipt_layout.hpp"
#include "hardware/receipt_printing.hpp"
#include "hardware/tcp_printer.hpp"
#include "printer_listener.hpp"
#include "receipt_golden.hpp"

namespace pelvaro::hardware {
namespace {

using test::PrinterListener;

// Gives "OK" for success and the user-visible error text otherwise, so that either outcome can be
// compared as one string.
std::string send_error(std::string_view host, std::uint16_t port, std::string_view data = "x",
                       std::chrono::milliseconds stall = kPrinterStallTimeout) {
  const std::vector<std::uint8_t> bytes(data.begin(), data.end());
  auto r = send_to_network_printer(host, port, bytes, std::nullopt, stall);
  return r ? std::string("OK") : error_text(PrintError{r.error()});
}

#if PELVARO_TEST_HOOKS
// Holds the switch on for the length of a scope. The destructor turns it off even when an ASSERT
// leaves the test early, so the address rules apply again in the next test.
struct LoopbackPrinters {
  LoopbackPrinters() { test_hooks::allow_loopback_printer(true); }
  ~LoopbackPrinters() { test_hooks::allow_loopback_printer(false); }
};
// Declares a local variable, so it must stand directly in the test body; inside a nested block the
// switch would go off too soon.
#define NEEDS_LOOPBACK_PRINTERS() LoopbackPrinters loopback_printers
#else
#define NEEDS_LOOPBACK_PRINTERS() GTEST_SKIP() << "loopback printers need a build with PELVARO_TEST_HOOKS"
#endif

TEST(PrinterNetwork, AddressPolicy) {
  struct Case {
    const char* address;
    bool allowed;
  } cases[] = {
      {"192.168.1.50", true},     {"10.0.0.7", true},          {"172.31.255.255", true},
      {"172.16.0.0", true},       {"169.254.3.4", true},       {"fd12::1", true},
      {"fc00::1", true},          {"fe80::1", true},           {"febf::1", true},
      {"127.0.0.1", false},       {"127.1.2.3", false},        {"8.8.8.8", false},
      {"::1", false},             {"0.0.0.0", false},          {"::", false},
      {"255.255.255.255", false}, {"224.0.0.1", false},        {"ff02::1", false},
      {"172.32.0.1", false},      {"172.15.255.255", false},   {"192.169.0.1", false},
      {"fec0::1", false},         {"::ffff:192.168.1.5", false}, {"::ffff:127.0.0.1", false},
      {"2001:4860:4860::8888", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_allowed_printer_address(c.address), c.allowed) << c.address;
    // A refused address is answered before any connection is tried.
    if (!c.allowed) {
      EXPECT_EQ(send_error(c.address, 9100), "Ağ Yazıcı Hatası: Geçersiz host/IP adresi") << c.address;
    }
  }
  // Blank hosts, port 0, and a name that resolves to loopback.
  for (const char* host : {"", "   ", "localhost"}) {
    EXPECT_EQ(send_error(host, 9100), "Ağ Yazıcı Hatası: Geçersiz host/IP adresi") << host;
  }
  // The address itself is allowed, so only the port can cause this refusal.
  EXPECT_EQ(send_error("192.168.1.50", 0), "Ağ Yazıcı Hatası: Geçersiz host/IP adresi");
}

#if PELVARO_TEST_HOOKS
TEST(PrinterNetwork, TestSwitchAllowsOnly127001) {
  LoopbackPrinters on;
  EXPECT_TRUE(is_allowed_printer_address("127.0.0.1"));
  // The public address shows that the switch adds one exception and does not turn the check off.
  for (const char* a : {"127.0.0.2", "::1", "::ffff:127.0.0.1", "8.8.8.8"}) EXPECT_FALSE(is_allowed_printer_address(a)) << a;
}
#endif

TEST(PrinterNetwork, ReceiptArrivesByteForByte) {
  NEEDS_LOOPBACK_PRINTERS();
  PrinterListener printer;
  ReceiptPrintJob job = test::full_job();
  // The spaces around the host are ignored for connecting but kept in the target description
  // checked below.
  job.target.value = PrinterTarget::Network{" 127.0.0.1 ", printer.port()};

  auto result = print_receipt(job);
  ASSERT_TRUE(result.has_value()) << error_text(result.error());
  auto got = printer.received();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, test::kFullReceipt);
  EXPECT_TRUE(result->success);
  EXPECT_EQ(result->bytes_sent, got->size());
  EXPECT_EQ(result->target_description, "Ağ TCP/IP ( 127.0.0.1 :" + std::to_string(printer.port()) + ")");
  EXPECT_GT(result->duration_ms, 0.0);
}

TEST(PrinterNetwork, RefusedConnection) {
  NEEDS_LOOPBACK_PRINTERS();
  std::uint16_t port = 0;
  { port = PrinterListener(PrinterListener::Mode::NeverAccept).port(); }  // closed again: nothing listens
  // The host is given with a leading space, and the error shows it without.
  EXPECT_EQ(send_error(" 127.0.0.1", port),
            "Ağ Yazıcı Hatası: Yazıcıya bağlanılamadı (127.0.0.1:" + std::to_string(port) + "): Connection refused");
}

TEST(PrinterNetwork, UnansweredConnectionTimesOut) {
  NEEDS_LOOPBACK_PRINTERS();
  // The full accept queue leaves the connection attempt unanswered, so this test lasts the five
  // seconds named in the message.
  PrinterListener silent(PrinterListener::Mode::NeverAccept);
  ReceiptPrintJob job = test::full_job();
  job.target.value = PrinterTarget::Network{"127.0.0.1  ", silent.port()};
  auto result = print_receipt(job);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(error_text(result.error()), "Ağ Yazıcı Hatası: Yazıcı bağlantı zaman aşımına uğradı (127.0.0.1:" +
                                            std::to_string(silent.port()) + ", 5s)");
}

TEST(PrinterNetwork, StalledWriteEndsInWriteError) {
  NEEDS_LOOPBACK_PRINTERS();
  PrinterListener stuck(PrinterListener::Mode::NeverRead);
  // 32 MiB is far more than the socket buffers take while nobody reads, so the write must stall.
  // The 500 ms limit passed below then ends it.
  const std::string big(32 * 1024 * 1024, 'A');
  EXPECT_EQ(send_error("127.0.0.1", stuck.port(), big, std::chrono::milliseconds(500)),
            "Ağ Yazıcı Hatası: Veri gönderilirken hata oluştu: Connection timed out");
}

}  // namespace
}  // namespace pelvaro::hardware
