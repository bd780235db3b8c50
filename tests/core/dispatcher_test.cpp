#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <thread>

#include "core/dispatcher.hpp"
#include "support/core_fixture.hpp"
#include "support/run_process.hpp"

namespace pelvaro::core {
namespace {

using test::CoreFixture;

// The hundred commands of the pages' interface, erp_list_product_barcodes,
// which the product form reads so that an edit keeps a product's other
// barcodes, save_seller_identity, which the settings page saves the shop
// as the seller of its invoices with, get_seller_identity, which the
// printed documents read it back with, erp_get_month_financials, the
// reports page's income statement, erp_archive_product, which takes a
// product out of sale and keeps everything it has, get_local_db_tenant,
// which names the account the local data belong to before a sign-in
// empties them, and erp_product_has_history, by which the removal asks
// whether it will deactivate or delete.
TEST(CommandTableTest, HundredAndSevenUniqueCommandsTwelveSync) {
  const auto& table = command_table();
  ASSERT_EQ(table.size(), 107u);
  std::set<std::string_view> names;
  std::set<std::string_view> sync;
  for (const auto& e : table) {
    EXPECT_TRUE(names.insert(e.name).second) << e.name;
    EXPECT_GE(e.name.size(), 4u);
    EXPECT_LE(e.name.size(), 31u);
    if (e.mode == Mode::Sync) sync.insert(e.name);
  }
  const std::set<std::string_view> expected_sync = {
      "ping", "calculate_cart", "generate_internal_barcode", "erp_generate_barcode", "get_installed_printers",
      "get_sync_online_status", "set_sync_online_status", "get_available_monitors", "focus_main_window",
      "toggle_kiosk_mode", "broadcast_cart_to_customer", "open_in_browser"};
  EXPECT_EQ(sync, expected_sync);
}

class DispatcherTest : public CoreFixture {};

TEST_F(DispatcherTest, UnknownNamesAreNotFoundExactlyAsSent) {
  for (const char* name : {"PING", "ping ", "pingx", "pin", "", "plugin:window|close"}) {
    auto r = call(name);
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error(), fmt::format("Komut bulunamadı: {}", name));
  }
}

TEST_F(DispatcherTest, PingIgnoresPayloadAndAnswersItsFiveKeys) {
  for (const char* payload : {"", "{}", R"({"extra":1,"more":[1,2]})"}) {
    auto json = ok("ping", payload);
    EXPECT_EQ(json.rfind(R"({"status":"OK","core_version":"1.0.4","app_name":"Pelvaro POS Core Engine","os":"linux","timestamp":)", 0), 0u)
        << json;
  }
}

TEST_F(DispatcherTest, DbStatusOnAFreshDatabase) {
  EXPECT_EQ(ok("db_status"),
            R"({"status":"ONLINE","wal_mode":true,"active_readers":4,"schema_ready":true,"total_products":0,"total_variants":0,"read_only_reason":null})");
  // Models are counted, not catalog products.
  exec("INSERT INTO product_templates (id, model_code, name, base_price, tax_rate, attributes, created_at) "
       "VALUES ('t1', 'M1', 'Model', 100, 1000, '[]', 0)");
  EXPECT_EQ(ok("db_status"),
            R"({"status":"ONLINE","wal_mode":true,"active_readers":4,"schema_ready":true,"total_products":1,"total_variants":0,"read_only_reason":null})");
}

TEST_F(DispatcherTest, ArgumentErrorsNameTheFirstFaultyParameter) {
  struct Case {
    const char* command;
    const char* args;
    const char* error;
  } cases[] = {
      {"record_sale", "{}",
       "Geçersiz argüman: `sale` eksik (record_sale komutu bu değeri bekliyor)"},
      {"bind_local_db_tenant", "{}",
       "Geçersiz argüman: `uid` eksik (bind_local_db_tenant komutu bu değeri bekliyor)"},
      {"bind_local_db_tenant", R"({"uid":null})",
       "Geçersiz argüman: `uid` alanında metin bekleniyordu, boş değer (null) geldi"},
      {"calculate_cart", R"({"lines":[],"globalDiscount":"100"})",
       "Geçersiz argüman: `globalDiscount` alanında sayı bekleniyordu, metin geldi"},
      {"calculate_cart", R"({"lines":[],"globalDiscount":2.5})",
       "Geçersiz argüman: `globalDiscount` alanında tam sayı bekleniyordu, ondalıklı sayı (2.5) geldi"},
      {"generate_internal_barcode", R"({"counter":-1})",
       "Geçersiz argüman: `counter` alanında 0 ile 18446744073709551615 arasında bir tam sayı bekleniyordu, -1 geldi"},
      {"process_card_payment", R"({"amountKurus":100,"installment":256})",
       "Geçersiz argüman: `installment` alanında 0 ile 255 arasında bir tam sayı bekleniyordu, 256 geldi"},
      // Snake-case spellings of argument names count as absent.
      {"record_customer_payment", R"({"customer_id":"c","amount_kurus":1,"description":"d"})",
       "Geçersiz argüman: `customerId` eksik (record_customer_payment komutu bu değeri bekliyor)"},
      // Parameters are read in declared order: the first failure is reported.
      {"erp_execute_stock_transfer", R"({"quantity":"x"})",
       "Geçersiz argüman: `fromWarehouseId` eksik (erp_execute_stock_transfer komutu bu değeri bekliyor)"},
  };
  for (const auto& c : cases) {
    auto r = call(c.command, c.args);
    ASSERT_FALSE(r) << c.command << " " << c.args;
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST_F(DispatcherTest, RepeatedKeyTakesTheLastValue) {
  // The last uid wins; a blank one answers false without touching the database.
  EXPECT_EQ(ok("bind_local_db_tenant", R"({"uid":"first","uid":"  "})"), "false");
  EXPECT_EQ(query_int("SELECT count(*) FROM _system_meta WHERE key = 'owner_uid'"), 0);
}

TEST_F(DispatcherTest, RawBytePayloadFailsAtTheFirstJsonArgument) {
  std::promise<Outcome> done;
  auto fut = done.get_future();
  Reply reply{[&](std::string j) { done.set_value(std::move(j)); },
              [&](std::string e) { done.set_value(std::unexpected(std::move(e))); }};
  ASSERT_TRUE(core_->dispatcher().dispatch("bind_local_db_tenant", Payload{"\x01\x02", true}, &app_, std::move(reply)));
  auto r = fut.get();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "Geçersiz argüman: `uid` JSON değeri olarak gönderilmeli (bind_local_db_tenant komutu ham bayt aldı)");
}

// How often the writer threads of this process have gone to sleep and been
// woken again (their voluntary context switches, summed); none found is a
// failure of the test, not a count of zero.
long writer_thread_wake_ups() {
  long total = 0;
  int found = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    // The kernel keeps 15 characters of "pelvaro-db-writer".
    if (name != "pelvaro-db-writ") continue;
    ++found;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stol(line.substr(24));
    }
  }
  EXPECT_GT(found, 0) << "no writer thread";
  return total;
}

// The window's road: a write command dispatched as the page sends it runs
// on a task thread, whose writer job runs there too while the writer is
// idle; the writer thread sleeps through all of it. The same writes handed
// to the writer from a thread that does not run its own jobs wake it.
TEST_F(DispatcherTest, AWindowsWriteWakesNoWriterThread) {
  constexpr int kWrites = 40;
  auto dispatched = [&] {
    std::promise<Outcome> done;
    auto answered = done.get_future();
    Reply reply{[&](std::string j) { done.set_value(std::move(j)); },
                [&](std::string e) { done.set_value(std::unexpected(std::move(e))); }};
    EXPECT_TRUE(core_->dispatcher().dispatch("bind_local_db_tenant", Payload{R"({"uid":"magaza-1"})", false}, &app_,
                                             std::move(reply)));
    auto r = answered.get();
    EXPECT_TRUE(r) << (r ? "" : r.error());
    // The next call comes after the writer has gone to sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
  dispatched();
  const long before = writer_thread_wake_ups();
  for (int i = 0; i < kWrites; ++i) dispatched();
  const long through_tasks = writer_thread_wake_ups() - before;
  for (int i = 0; i < kWrites; ++i) {
    ASSERT_TRUE(db().write([](db::Connection& c) { return c.exec("UPDATE _system_meta SET key = key WHERE 0"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const long handed_over = writer_thread_wake_ups() - before - through_tasks;
  EXPECT_EQ(query_text("SELECT value FROM _system_meta WHERE key = 'owner_uid'"), "magaza-1");
  EXPECT_LE(through_tasks, 2);
  EXPECT_GE(handed_over, kWrites / 2);
}

TEST_F(DispatcherTest, EveryCommandAnswersSomethingOtherThanNotFound) {
  for (const auto& e : command_table()) {
    if (e.name == "process_card_payment" || e.name == "cancel_card_payment") continue;  // slow terminals
    auto r = call(e.name, "{}");
    if (!r) {
      EXPECT_EQ(r.error().find("Komut bulunamadı"), std::string::npos) << e.name << ": " << r.error();
    }
  }
}

TEST_F(DispatcherTest, MissingHandleIsReportedWithoutRunning) {
  StateRegistry empty;
  TaskPool pool;
  Dispatcher d(command_table(), empty, pool);
  std::promise<Outcome> done;
  auto fut = done.get_future();
  Reply reply{[&](std::string j) { done.set_value(std::move(j)); },
              [&](std::string e) { done.set_value(std::unexpected(std::move(e))); }};
  ASSERT_TRUE(d.dispatch("db_status", Payload{"{}", false}, nullptr, std::move(reply)));
  auto r = fut.get();
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("`db`"), std::string::npos) << r.error();
  EXPECT_NE(r.error().find("db_status"), std::string::npos) << r.error();
}

TEST(CliTest, CommandsCallAndExitCodes) {
  test::TempDir dir;
  auto db = dir.file("cli.db");
  auto listed = test::run_cli(db, {"commands"});
  EXPECT_EQ(listed.exit_code, 0);
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 107);
  EXPECT_NE(listed.out.find("ping sync\n"), std::string::npos);
  EXPECT_NE(listed.out.find("save_seller_identity task\n"), std::string::npos);
  EXPECT_NE(listed.out.find("get_seller_identity task\n"), std::string::npos);
  EXPECT_NE(listed.out.find("db_status task\n"), std::string::npos);

  auto status = test::run_cli(db, {"call", "db_status"});
  EXPECT_EQ(status.exit_code, 0) << status.err;
  EXPECT_EQ(status.out,
            "{\"status\":\"ONLINE\",\"wal_mode\":true,\"active_readers\":4,\"schema_ready\":true,\"total_products\":0,"
            "\"total_variants\":0,\"read_only_reason\":null}\n");

  auto bad = test::run_cli(db, {"call", "record_sale", "{}"});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.out, "Geçersiz argüman: `sale` eksik (record_sale komutu bu değeri bekliyor)\n");

  auto unknown = test::run_cli(db, {"call", "nope"});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_EQ(unknown.out, "Komut bulunamadı: nope\n");
}

}  // namespace
}  // namespace pelvaro::core
