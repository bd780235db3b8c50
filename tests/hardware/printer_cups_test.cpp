/*
 * Prints through raw queues of a private CUPS scheduler whose devices are sockets on this machine,
 * so what reaches a printer can be compared byte for byte. Where a job is meant to arrive, the
 * PrinterListener is created first because its port goes into the queue map; then the scheduler
 * starts, the job is sent, and received() waits for the connection to end. Tests whose scheduler
 * cannot start are skipped, not failed. The name-trimming test at the end needs no scheduler at
 * all.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "hardware/label_printing.hpp"
#include "hardware/receipt_printing.hpp"
#include "hardware/spooler.hpp"
#include "printer_cups_server.hpp"
#include "printer_listener.hpp"
#include "receipt_golden.hpp"

namespace pelvaro::hardware {
namespace {

using test::PrinterListener;
using test::PrivateCupsServer;

// GTEST_SKIP returns from the function it stands in, so this has to be used in the test body
// itself and before the first printing call.
#define REQUIRE_CUPS(server) \
  if (!(server).failure().empty()) GTEST_SKIP() << "no private CUPS scheduler: " << (server).failure()

TEST(PrinterCups, ListsTheQueuesAndPrintsRawBytesUnchanged) {
  PrinterListener device;
  // Etiket-2 is only listed and never printed to, so its port needs no listener.
  PrivateCupsServer cups({{"Pelvaro_Fis", device.port()}, {"Etiket-2", 9}});
  REQUIRE_CUPS(cups);

  auto names = query_installed_printers();
  ASSERT_TRUE(names.has_value());
  // The comparison includes the order: Etiket-2 comes before Pelvaro_Fis.
  EXPECT_EQ(*names, (std::vector<std::string>{"Etiket-2", "Pelvaro_Fis"}));

  ReceiptPrintJob job = test::full_job();
  job.target.value = PrinterTarget::Usb{"Pelvaro_Fis"};
  auto result = print_receipt(job);
  ASSERT_TRUE(result.has_value()) << error_text(result.error()) << cups.log();
  EXPECT_EQ(result->bytes_sent, test::kFullReceipt.size());
  EXPECT_EQ(result->target_description, "USB/CUPS (Pelvaro_Fis)");
  auto got = device.received();
  ASSERT_TRUE(got.has_value()) << cups.log();
  EXPECT_EQ(*got, test::kFullReceipt);
}

TEST(PrinterCups, SpoolerErrors) {
  PrivateCupsServer cups({{"Pelvaro_Fis", 9}});
  REQUIRE_CUPS(cups);
  ReceiptPrintJob job = test::full_job();
  // The first name has no queue in this scheduler, and its error quotes the name. A name of three
  // spaces gives the same text as an empty one, so blank counts as missing.
  struct Case {
    std::string name, text;
  } cases[] = {
      {"Yok_Boyle_Yazici", "CUPS Yazdırma Hatası: Yazıcı açılamadı: 'Yok_Boyle_Yazici' (CUPS Hata Kodu: 1030)"},
      {"   ", "CUPS Yazdırma Hatası: Yazıcı adı boş olamaz"},
      {"", "CUPS Yazdırma Hatası: Yazıcı adı boş olamaz"},
  };
  for (const auto& c : cases) {
    job.target.value = PrinterTarget::Usb{c.name};
    auto result = print_receipt(job);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(error_text(result.error()), c.text);
  }
}

// A queue whose printer does not answer: the receipt is not counted as
// printed; its job is cancelled after the wait, so it never comes out later.
TEST(PrinterCups, AReceiptThePrinterDoesNotTakeIsCancelledAndTold) {
  std::uint16_t gone = 0;
  {
    // The listener is made only to obtain a free port number. Its destructor closes the socket at
    // the end of the block, which leaves the queue below with a device that nobody serves.
    PrinterListener closed;
    gone = closed.port();
  }
  PrivateCupsServer cups({{"Pelvaro_Fis", gone}});
  REQUIRE_CUPS(cups);
  ReceiptPrintJob job = test::full_job();
  job.target.value = PrinterTarget::Usb{"Pelvaro_Fis"};
  const auto started = std::chrono::steady_clock::now();
  auto result = print_receipt(job);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(result.has_value()) << cups.log();
  EXPECT_EQ(error_text(result.error()),
            "CUPS Yazdırma Hatası: Yazıcı 'Pelvaro_Fis' fişi 5 saniye içinde basmadı; bekleyen iş iptal edildi "
            "(yazıcı kapalı, kağıtsız veya bağlantısız olabilir)");
  // The lower bound proves that the full five seconds were waited; the upper one leaves ten more
  // for the scheduler and the cancelling.
  EXPECT_GE(took, std::chrono::seconds(5));
  EXPECT_LT(took, std::chrono::seconds(15));

  // A printer that takes it: printed once its bytes are in.
  PrinterListener device;
  // The same job goes to the same queue name again; only the scheduler and the device behind it
  // differ, so the outcome depends on the printer alone.
  PrivateCupsServer second({{"Pelvaro_Fis", device.port()}});
  REQUIRE_CUPS(second);
  auto printed = print_receipt(job);
  ASSERT_TRUE(printed.has_value()) << error_text(printed.error()) << second.log();
  auto got = device.received();
  ASSERT_TRUE(got.has_value()) << second.log();
  EXPECT_EQ(*got, test::kFullReceipt);
}

TEST(PrinterCups, LabelsThroughAQueue) {
  PrinterListener device;
  PrivateCupsServer cups({{"Zebra", device.port()}});
  REQUIRE_CUPS(cups);
  const std::vector<LabelData> labels{{"Gömlek", "M-100", "Mavi", "L", "499,90", "869000000123", 2}};
  auto result = print_variant_labels(PrinterTarget{PrinterTarget::Usb{"Zebra"}}, LabelFormat::Zpl, labels);
  ASSERT_TRUE(result.has_value()) << error_text(result.error());
  EXPECT_EQ(result->target_description, "USB Barkod Yazıcı (Zebra)");
  auto got = device.received();
  ASSERT_TRUE(got.has_value()) << cups.log();
  // There is no golden text for labels: the length must agree with the reported count, and only
  // the two ends are compared. The last field of the label, 2, comes back as ^PQ2.
  EXPECT_EQ(got->size(), result->bytes_sent);
  EXPECT_TRUE(got->starts_with("^XA\n^CI28\n"));
  EXPECT_TRUE(got->ends_with("^PQ2\n^XZ\n"));
}

TEST(PrinterCups, UnreachableServerGivesTheFallbackList) {
  // Nothing listens on the port of a scheduler that has just stopped.
  std::string server;
  {
    PrivateCupsServer cups({});
    REQUIRE_CUPS(cups);
    // The port has to be read while the object exists; the address is used after the block has
    // stopped the scheduler.
    server = "127.0.0.1:" + std::to_string(cups.port());
  }
  setenv("CUPS_SERVER", server.c_str(), 1);
  auto names = query_installed_printers();
  // Removed at once, so that later tests in this process do not inherit the dead address.
  unsetenv("CUPS_SERVER");
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(*names, (std::vector<std::string>{"Microsoft Print to PDF"}));
}

TEST(PrinterCups, PrinterNamesAreTrimmedAndKeptInOrder) {
  // Blank entries are dropped and the byte FF, which is not valid UTF-8, becomes U+FFFD.
  // Duplicates stay: both spellings of Kasa give an entry.
  const std::vector<std::string> raw{"  Kasa  ", "", "\t", "Depo\r", "B\xFFk", "Kasa"};
  EXPECT_EQ(collect_printer_names(raw), (std::vector<std::string>{"Kasa", "Depo", "B\uFFFDk", "Kasa"}));
  EXPECT_TRUE(collect_printer_names({}).empty());
}

}  // namespace
}  // namespace pelvaro::hardware
