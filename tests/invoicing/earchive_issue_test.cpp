/*
 * Drives send_earchive_invoice and the commands that read its records, and compares three traces
 * of each call: the JSON reply, the earchive_invoices row and the outbox_events row. A test plants
 * a sale, issues an invoice for it with or without simulateOffline, then reads the row back by the
 * uuid in the reply. An unreachable integrator leaves a QUEUED invoice with an outbox event, a
 * reachable one an APPROVED invoice with links and no event. Further tests issue the same sale
 * twice, where the invoice already held decides the answer, or expect a refusal that must leave no
 * row or event behind.
 */
#include <nlohmann/json.hpp>

#include "invoicing/document_digest.hpp"
#include "invoicing/seller_identity.hpp"
#include "json/json.hpp"
#include "sale_seed.hpp"
#include "sync/http_sync_transport.hpp"
#include "sync/sync_test_support.hpp"
#include "sync/sync_worker.hpp"
#include "ubl_check.hpp"

namespace pelvaro {
namespace {

using nlohmann::json;
class EArchiveIssue : public test::SaleSeedFixture {
 protected:
  // The base set-up must come first, since ok() already needs the database and the commands. The
  // seller's identity is saved for every test because issuing is refused without it, as
  // WithoutTheShopsIdentityNothingIsIssued shows by deleting it again.
  void SetUp() override {
    SaleSeedFixture::SetUp();
    // The identity is already JSON text, so it is spliced in between the braces. The serializer
    // needs its full name: a bare json here is the nlohmann type, which hides the pelvaro::json
    // namespace.
    ok("save_seller_identity", R"({"identity":)" + pelvaro::json::to_json(test::shop_identity()) + "}");
  }
};
using test::SeedSale;

// Keys in extra are merged last and win over saleId and invoiceNo if they repeat them. The number
// is passed on untouched, blanks included, which the tests with " F-1 " and " \t" rely on.
std::string send_args(const std::string& sale, const std::string& no, json extra = json::object()) {
  json a = {{"saleId", sale}, {"invoiceNo", no}};
  a.update(extra);
  return a.dump();
}

// One text that has to arrive unchanged in three places: inside the reply's message, in the row's
// error_message and in the event's last_error.
constexpr const char* kOfflineText =
    "İç Sistem Hatası: Ağ Kesintisi: Özel Entegratör API zaman aşımı (Timeout). Fatura Outbox kuyruğuna alınacak.";

// The number is " F-1 " with its blanks on purpose: they are kept in the reply, in the document's
// cbc:ID and in the event's idempotency key, so that all three name the same invoice.
TEST_F(EArchiveIssue, OfflineQueuesTheInvoiceWithItsOutboxEvent) {
  plant(three_line_sale("S-1", "R-1"));
  const json r = json::parse(ok("send_earchive_invoice", send_args("S-1", " F-1 ", {{"simulateOffline", true}})));
  const std::string uuid = r["invoice_uuid"];
  // The nine keys are the ones this test reads, so a key added to the reply fails here even when
  // the named ones are right.
  EXPECT_EQ(r.size(), 9u);
  EXPECT_EQ(r["success"], true);
  EXPECT_EQ(r["status"], "QUEUED");
  EXPECT_EQ(r["invoice_no"], " F-1 ");
  EXPECT_TRUE(r["pdf_url"].is_null());
  EXPECT_TRUE(r["qr_code_url"].is_null());
  EXPECT_EQ(r["queued_in_outbox"], true);
  EXPECT_EQ(r["message"], std::string("Ağ kesintisi nedeniyle fatura kuyruğa alındı. İnternet bağlandığında otomatik "
                                      "imzalanacak. (Hata: ") +
                              kOfflineText + ")");

  // Read back through the command rather than taken from the reply, to prove what was stored. No
  // buyer was given, hence the final consumer's name and the number 11111111111.
  const json row = json::parse(ok("get_earchive_invoice", json{{"uuid", uuid}}.dump()));
  EXPECT_EQ(row["id"], "einv-" + uuid);
  EXPECT_EQ(row["status"], "QUEUED");
  EXPECT_EQ(row["customer_title"], "Nihai Tüketici");
  EXPECT_EQ(row["customer_tax_id"], "11111111111");
  EXPECT_EQ(row["total_payable"], 1000);
  EXPECT_EQ(row["error_message"], kOfflineText);
  // The hash is the lower-case hex SHA-256 of the stored XML text itself. Touching the document
  // after hashing, even by a blank, breaks this.
  EXPECT_EQ(r["signed_hash"], invoicing::sha256_lower_hex(row["ubl_xml"].get<std::string>()));
  EXPECT_EQ(row["signed_hash"], r["signed_hash"]);
  EXPECT_NE(row["ubl_xml"].get<std::string>().find("<cbc:ID> F-1 </cbc:ID>"), std::string::npos);

  // In SQLite a NULL makes the whole || chain NULL, so this also proves that none of the joined
  // columns is NULL. Of event_id just the prefix is compared, as the rest differs from run to run.
  EXPECT_EQ(query_text("SELECT aggregate_type || '|' || aggregate_id || '|' || status || '|' || retry_count || '|' || "
                       "last_error || '|' || substr(event_id, 1, 4) FROM outbox_events WHERE idempotency_key = "
                       "'EARSIV: F-1 '"),
            "EARSIV_INVOICE|" + uuid + "|PENDING|0|" + kOfflineText + "|evt-");
  // There is no WHERE because this test writes a single event. The payload holds the document
  // itself, the same text as the row, along with the totals of the planted sale: 1000 gross, of
  // which 160 is VAT.
  const json payload = json::parse(query_text("SELECT payload FROM outbox_events"));
  EXPECT_EQ(payload["invoice_uuid"], uuid);
  EXPECT_EQ(payload["ubl_xml"], row["ubl_xml"]);
  EXPECT_TRUE(payload["customer_email"].is_null());
  EXPECT_EQ(payload["total_gross"], 1000);
  EXPECT_EQ(payload["total_vat"], 160);
}

TEST_F(EArchiveIssue, OnlineIsApprovedWithTheIntegratorsLinks) {
  // Two sales, because a second issue for one sale would answer the first invoice instead of
  // making another. The discount of 100 on a gross of 1000 makes 900 the amount to expect in the
  // link, the row and the document.
  for (const char* id : {"S-1", "S-2"}) {
    SeedSale s = three_line_sale(id, std::string("R") + id);
    s.total_discount = 100;
    plant(s);
  }
  // A simulateOffline of null must mean the same as false: the integrator is reached.
  for (const json& flag : {json(nullptr), json(false)}) {
    const std::string no = flag.is_null() ? "F-A" : "F-B";
    const json r = json::parse(ok("send_earchive_invoice",
                                  send_args(flag.is_null() ? "S-1" : "S-2", no,
                                            {{"simulateOffline", flag},
                                             {"customerTitle", "Ayşe & Co"},
                                             {"customerEmail", "a@b.c"}})));
    const std::string uuid = r["invoice_uuid"];
    EXPECT_EQ(r["status"], "APPROVED");
    EXPECT_EQ(r["queued_in_outbox"], false);
    EXPECT_EQ(r["message"], "e-Arşiv Faturası GİB onaylı olarak başarıyla düzenlendi.");
    EXPECT_EQ(r["pdf_url"], "https://earsivportal.efatura.gov.tr/earsiv-okuma/download?uuid=" + uuid + "&token=sandbox");
    // The query link is built from the uuid, the invoice number and the payable in kuruş, after
    // the discount: 1000 - 100 = 900.
    EXPECT_EQ(r["qr_code_url"],
              "https://earsivportal.efatura.gov.tr/earsiv-sorgu?uuid=" + uuid + "&faturano=" + no + "&tutar=900");
    const json row = json::parse(ok("get_earchive_invoice", json{{"uuid", uuid}}.dump()));
    EXPECT_EQ(row["status"], "APPROVED");
    EXPECT_TRUE(row["error_message"].is_null());
    EXPECT_EQ(row["signed_hash"], r["signed_hash"]);
    EXPECT_EQ(row["signed_hash"], invoicing::sha256_lower_hex(row["ubl_xml"].get<std::string>()));
    EXPECT_EQ(row["pdf_url"], r["pdf_url"]);
    EXPECT_EQ(row["customer_title"], "Ayşe & Co");
    // A title without a tax number still counts as a named buyer; just the number falls back to
    // 11111111111.
    EXPECT_EQ(row["customer_tax_id"], "11111111111");
    EXPECT_EQ(row["total_payable"], 900);
    const std::string xml = row["ubl_xml"];
    test::expect_schema_valid({xml});
    // The payable is added up from the XML as well, so a discount that reached the column but not
    // the document's lines would show.
    EXPECT_EQ(test::expect_totals_add_up(xml).payable, 900);
    // With the 11-digit number the buyer is a person, so the title is split at its last blank:
    // "Ayşe & Co" gives first name "Ayşe &" and family name "Co". The ampersand must be escaped or
    // the XML is not well formed.
    EXPECT_NE(xml.find("<cbc:FirstName>Ayşe &amp;</cbc:FirstName>"), std::string::npos);
    EXPECT_NE(xml.find("<cbc:FamilyName>Co</cbc:FamilyName>"), std::string::npos);
  }
  EXPECT_EQ(query_int("SELECT count(*) FROM outbox_events"), 0);
}

TEST_F(EArchiveIssue, ARepeatedNumberIsRefusedBeforeTheIntegrator) {
  plant(three_line_sale("S-1", "R-1"));
  plant(three_line_sale("S-2", "R-2"));
  ok("send_earchive_invoice", send_args("S-1", "F-1"));
  const std::string unique = "SQLite Veritabanı Hatası: Bu kimlik ya da numara başka bir kayıtta zaten kullanılıyor (earchive_invoices.invoice_no). Farklı bir değerle yeniden deneyin.";
  // Offline is tried too: the number has to be refused before anything is queued, or an event
  // would wait for an invoice that has no row.
  for (const json& offline : {json(false), json(true)}) {
    EXPECT_EQ(fails("send_earchive_invoice", send_args("S-2", "F-1", {{"simulateOffline", offline}})), unique);
  }
  // A placeholder row of an automatic invoice holds the receipt number too.
  plant(three_line_sale("S-3", "R-3"));
  // The row belongs to S-2 but holds the receipt number of S-3. Were it a row of S-3, the call
  // below would meet that sale's own invoice instead of a number taken by another sale.
  exec("INSERT INTO earchive_invoices (id, sale_id, invoice_uuid, invoice_no, customer_title, customer_tax_id, "
       "total_payable, total_vat, status, ubl_xml, created_at, updated_at) VALUES ('einv-p', 'S-2', 'p', 'R-3', "
       "'Nihai Tüketici', '11111111111', 1, 0, 'QUEUED', '<!-- -->', 1, 1)");
  EXPECT_EQ(fails("send_earchive_invoice", send_args("S-3", "R-3", {{"simulateOffline", true}})), unique);
  // The two rows are F-1 and the one inserted by hand; the three refused calls added neither a row
  // nor an event.
  EXPECT_EQ(query_int("SELECT count(*) FROM earchive_invoices"), 2);
  EXPECT_EQ(query_int("SELECT count(*) FROM outbox_events"), 0);
}

// One approved invoice per sale: a second issue answers the first, and the
// sale's automatic retail invoice, stored without its document, gets it.
TEST_F(EArchiveIssue, ASaleHasOneApprovedInvoice) {
  plant(three_line_sale("S-1", "R-1"));
  const json first = json::parse(ok("send_earchive_invoice", send_args("S-1", "EA-1")));
  // A new number and a new buyer are sent, and neither may have an effect: the approved invoice is
  // answered as it stands.
  const json again = json::parse(ok("send_earchive_invoice", send_args("S-1", "EA-9", {{"customerTitle", "Başka"}})));
  EXPECT_EQ(again["invoice_uuid"], first["invoice_uuid"]);
  EXPECT_EQ(again["invoice_no"], "EA-1");
  EXPECT_EQ(again["status"], "APPROVED");
  EXPECT_EQ(again["signed_hash"], first["signed_hash"]);
  EXPECT_EQ(again["pdf_url"], first["pdf_url"]);
  EXPECT_EQ(again["message"], "Bu satışın GİB onaylı e-Arşiv faturası zaten düzenlenmiş.");
  EXPECT_EQ(query_text("SELECT group_concat(invoice_no || status) FROM earchive_invoices WHERE sale_id = 'S-1'"),
            "EA-1APPROVED");

  plant(three_line_sale("S-2", "R-2"));
  // The row is APPROVED, but its ubl_xml is just an XML comment, which is how an invoice without a
  // document looks.
  exec("INSERT INTO earchive_invoices (id, sale_id, invoice_uuid, invoice_no, customer_title, customer_tax_id, "
       "total_payable, total_vat, status, ubl_xml, created_at, updated_at) VALUES ('einv-p', 'S-2', 'p', 'R-2', "
       "'Nihai Tüketici', '11111111111', 1000, 160, 'APPROVED', '<!-- UBL-TR 1.2 e-Arşiv Belgesi: R-2 -->', 1, 1)");
  // The missing document is made under the row's own uuid p and number R-2, not under EA-2, while
  // the buyer is taken from this call. The 10-digit tax number makes that buyer a company, so the
  // XML has a PartyName.
  const json retail = json::parse(ok("send_earchive_invoice", send_args("S-2", "EA-2",
                                                                        {{"customerTitle", "Kaya Ltd"},
                                                                         {"customerTaxId", "1234567890"}})));
  EXPECT_EQ(retail["invoice_uuid"], "p");
  EXPECT_EQ(retail["invoice_no"], "R-2");
  const json row = json::parse(ok("get_earchive_invoice", R"({"uuid":"p"})"));
  EXPECT_EQ(row["customer_title"], "Kaya Ltd");
  EXPECT_EQ(row["customer_tax_id"], "1234567890");
  const std::string xml = row["ubl_xml"];
  EXPECT_NE(xml.find("<cac:PartyName><cbc:Name>Kaya Ltd</cbc:Name></cac:PartyName>"), std::string::npos);
  EXPECT_NE(xml.find("<cbc:ID>R-2</cbc:ID>"), std::string::npos);
  EXPECT_NE(xml.find("<cbc:UUID>p</cbc:UUID>"), std::string::npos);
  EXPECT_EQ(row["signed_hash"], invoicing::sha256_lower_hex(xml));
  EXPECT_EQ(retail["signed_hash"], row["signed_hash"]);
  test::expect_schema_valid({xml, query_text("SELECT ubl_xml FROM earchive_invoices WHERE invoice_no = 'EA-1'")});
  // EA-1 and R-2: completing the stored invoice updated its row and added none.
  EXPECT_EQ(query_int("SELECT count(*) FROM earchive_invoices"), 2);
}

// A queued invoice is the sale's one invoice too: a second issue while the
// integrator is still unreachable answers it unchanged (no row, number or
// outbox event more); once it can be reached, the queued document is sent
// and approved in its own row, and later issues answer that approval.
TEST_F(EArchiveIssue, AQueuedInvoiceIsTheSalesOneInvoice) {
  plant(three_line_sale("S-1", "R-1"));
  const json first = json::parse(ok("send_earchive_invoice",
                                    send_args("S-1", "EA-1",
                                              {{"simulateOffline", true},
                                               {"customerTitle", "Ali Veli"},
                                               {"customerEmail", "a@v.tr"}})));
  const std::string uuid = first["invoice_uuid"];
  const std::string uuid_arg = json{{"uuid", uuid}}.dump();
  // Kept as raw text, so that comparing it later catches a change in any field the command
  // returns, not just in those tested by name.
  const std::string queued_row = ok("get_earchive_invoice", uuid_arg);
  // Both helpers query anew at each call and return one string for all matching rows, so an extra
  // row or event shows up as an extra part of the text.
  const auto sale_rows = [&] {
    return query_text("SELECT group_concat(invoice_no || ':' || status || ':' || customer_title) FROM "
                      "earchive_invoices WHERE sale_id = 'S-1'");
  };
  const auto events = [&] {
    return query_text("SELECT group_concat(idempotency_key || ':' || aggregate_id) FROM outbox_events");
  };

  const json again = json::parse(ok("send_earchive_invoice", send_args("S-1", "EA-9",
                                                                        {{"simulateOffline", true},
                                                                         {"customerTitle", "Başka"}})));
  EXPECT_EQ(again.size(), 9u);
  EXPECT_EQ(again["success"], true);
  EXPECT_EQ(again["invoice_uuid"], uuid);
  EXPECT_EQ(again["invoice_no"], "EA-1");
  EXPECT_EQ(again["status"], "QUEUED");
  EXPECT_EQ(again["signed_hash"], first["signed_hash"]);
  EXPECT_TRUE(again["pdf_url"].is_null());
  EXPECT_TRUE(again["qr_code_url"].is_null());
  EXPECT_EQ(again["queued_in_outbox"], true);
  // The wording differs from that of the first queueing, so the caller can tell a repeated attempt
  // from a new invoice, but the cause quoted is the same.
  EXPECT_EQ(again["message"], std::string("Bu satışın e-Arşiv faturası zaten kuyrukta; entegratöre yine "
                                          "ulaşılamadı. (Hata: ") +
                                  kOfflineText + ")");
  EXPECT_EQ(ok("get_earchive_invoice", uuid_arg), queued_row);
  EXPECT_EQ(sale_rows(), "EA-1:QUEUED:Ali Veli");
  EXPECT_EQ(events(), "EARSIV:EA-1:" + uuid);

  // The sync worker carries the one queued event to the backend once that
  // is up; the invoice stays as it is, queued and alone.
  const int port = test::closed_port();
  // The transport points at a port where nothing listens yet; the sink is started on that same
  // port later. The test steps the worker by hand with run_cycle, so the outcomes come in a fixed
  // order.
  auto worker = sync::start_sync_worker(
      db(), sync::new_http_sync_transport(fmt::format("http://127.0.0.1:{}/push", port), "tok"),
      sync::SyncWorkerMode::OnTrigger);
  ASSERT_TRUE(worker) << worker.error();
  // The order matters: the failed cycle must leave the event pending, the second delivers it once
  // the sink is up, and the third finds nothing left.
  EXPECT_EQ((*worker)->run_cycle(), sync::CycleOutcome::Unreachable);
  test::HttpSink backend(port);
  EXPECT_EQ((*worker)->run_cycle(), sync::CycleOutcome::Synced);
  EXPECT_EQ((*worker)->run_cycle(), sync::CycleOutcome::Idle);
  const auto pushed = backend.received();
  ASSERT_EQ(pushed.size(), 1u);
  const json pushed_events = json::parse(pushed[0].body);
  ASSERT_EQ(pushed_events.size(), 1u);
  EXPECT_EQ(pushed_events[0]["aggregate_type"], "EARSIV_INVOICE");
  EXPECT_EQ(pushed_events[0]["aggregate_id"], uuid);
  // Delivery to the backend is not approval: the outbox event is done, yet the invoice must still
  // be QUEUED for the next issue to send it to the integrator.
  EXPECT_EQ(ok("get_earchive_invoice", uuid_arg), queued_row);
  EXPECT_EQ(sale_rows(), "EA-1:QUEUED:Ali Veli");

  // The integrator reached: the queued document itself is approved.
  const json sent = json::parse(ok("send_earchive_invoice", send_args("S-1", "EA-9", {{"customerTitle", "Başka"}})));
  EXPECT_EQ(sent["invoice_uuid"], uuid);
  EXPECT_EQ(sent["invoice_no"], "EA-1");
  EXPECT_EQ(sent["status"], "APPROVED");
  EXPECT_EQ(sent["queued_in_outbox"], false);
  // This is the message of a fresh approval, not the one for an invoice already issued, because
  // the approval happens in this call.
  EXPECT_EQ(sent["message"], "e-Arşiv Faturası GİB onaylı olarak başarıyla düzenlendi.");
  EXPECT_EQ(sent["pdf_url"], "https://earsivportal.efatura.gov.tr/earsiv-okuma/download?uuid=" + uuid + "&token=sandbox");
  EXPECT_EQ(sent["qr_code_url"],
            "https://earsivportal.efatura.gov.tr/earsiv-sorgu?uuid=" + uuid + "&faturano=EA-1&tutar=1000");
  const json approved = json::parse(ok("get_earchive_invoice", uuid_arg));
  const json queued = json::parse(queued_row);
  EXPECT_EQ(approved["id"], queued["id"]);
  // The queued text is sent as it was, not built again, so neither the new title nor the number
  // EA-9 gets into it and the hash stays valid.
  EXPECT_EQ(approved["ubl_xml"], queued["ubl_xml"]);
  EXPECT_EQ(approved["signed_hash"], invoicing::sha256_lower_hex(approved["ubl_xml"].get<std::string>()));
  EXPECT_EQ(approved["pdf_url"], sent["pdf_url"]);
  EXPECT_EQ(sale_rows(), "EA-1:APPROVED:Ali Veli");
  EXPECT_EQ(events(), "EARSIV:EA-1:" + uuid);

  // Sent once: from now on the approval is answered, offline or not.
  for (const json& offline : {json(false), json(true)}) {
    // Once approved, the offline flag no longer matters: the stored approval is answered without a
    // new attempt, and nothing is queued.
    const json later =
        json::parse(ok("send_earchive_invoice", send_args("S-1", "EA-8", {{"simulateOffline", offline}})));
    EXPECT_EQ(later["invoice_uuid"], uuid);
    EXPECT_EQ(later["status"], "APPROVED");
    EXPECT_EQ(later["pdf_url"], sent["pdf_url"]);
    EXPECT_EQ(later["message"], "Bu satışın GİB onaylı e-Arşiv faturası zaten düzenlenmiş.");
  }
  EXPECT_EQ(json::parse(ok("get_earchive_invoice", uuid_arg)), approved);
  EXPECT_EQ(sale_rows(), "EA-1:APPROVED:Ali Veli");
  EXPECT_EQ(query_int("SELECT count(*) FROM earchive_invoices"), 1);
  EXPECT_EQ(events(), "EARSIV:EA-1:" + uuid);
  // The approval and the later calls wrote no new event, so the worker stays idle and the backend
  // has still had a single request.
  EXPECT_EQ((*worker)->run_cycle(), sync::CycleOutcome::Idle);
  EXPECT_EQ(backend.count(), 1u);
  (*worker)->stop();
}

// A row that failed is no invoice of the sale; one the integrator holds
// unanswered is, and is not sent again.
TEST_F(EArchiveIssue, FailedAndSubmittedRows) {
  plant(three_line_sale("S-1", "R-1"));
  plant(three_line_sale("S-2", "R-2"));
  struct Row {
    const char* sale;
    const char* uuid;
    const char* no;
    const char* status;
  };
  // The rows are written directly, since the command's replies in these tests never leave an
  // invoice in FAILED, nor in SUBMITTED. Each sits on a sale of its own so that the two cases
  // cannot mix.
  for (const Row& r : {Row{"S-1", "f", "F-0", "FAILED"}, Row{"S-2", "s", "S-0", "SUBMITTED"}})
    exec(fmt::format("INSERT INTO earchive_invoices (id, sale_id, invoice_uuid, invoice_no, customer_title, "
                     "customer_tax_id, total_payable, total_vat, status, ubl_xml, created_at, updated_at) VALUES "
                     "('einv-{1}', '{0}', '{1}', '{2}', 'Nihai Tüketici', '11111111111', 1000, 160, '{3}', "
                     "'<?xml version=\"1.0\"?><Invoice/>', 1, 1)",
                     r.sale, r.uuid, r.no, r.status));
  const json fresh = json::parse(ok("send_earchive_invoice", send_args("S-1", "EA-1")));
  EXPECT_EQ(fresh["invoice_no"], "EA-1");
  EXPECT_EQ(fresh["status"], "APPROVED");
  const json submitted = json::parse(ok("send_earchive_invoice", send_args("S-2", "EA-2")));
  // The answer comes from the held row: its uuid s and number S-0, not the EA-2 just sent.
  EXPECT_EQ(submitted["invoice_uuid"], "s");
  EXPECT_EQ(submitted["invoice_no"], "S-0");
  EXPECT_EQ(submitted["status"], "SUBMITTED");
  EXPECT_EQ(submitted["queued_in_outbox"], false);
  EXPECT_EQ(submitted["message"], "Bu satışın e-Arşiv faturası entegratöre zaten gönderildi, onayı bekleniyor.");
  // The inner query sorts by number so that group_concat joins the rows in a known order. F-0
  // stays beside EA-1: a failed row is neither reused nor removed.
  EXPECT_EQ(query_text("SELECT group_concat(invoice_no || ':' || status, ' ') FROM (SELECT * FROM earchive_invoices "
                       "ORDER BY invoice_no)"),
            "EA-1:APPROVED F-0:FAILED S-0:SUBMITTED");
  EXPECT_EQ(query_int("SELECT count(*) FROM outbox_events"), 0);
}

// The document carries the shop's wall clock: a sale at 01:30 on the 1st in
// Istanbul is dated the 1st, though it is still the 31st in UTC.
TEST_F(EArchiveIssue, DatesAreTheShopsLocalTime) {
  // Needs a name to live until the end of the test; an unnamed temporary would be gone before the
  // invoice is issued.
  const test::IstanbulTime zone;
  SeedSale s = three_line_sale("S-1", "R-1");
  // 22:30 UTC on 31 December 2024; three hours on, it is 01:30 on 1 January 2025, so day, month
  // and year would all be wrong in UTC.
  s.created_at = 1735684200;
  plant(s);
  const json r = json::parse(ok("send_earchive_invoice", send_args("S-1", "EA-1")));
  const std::string xml = query_text("SELECT ubl_xml FROM earchive_invoices WHERE invoice_no = 'EA-1'");
  EXPECT_NE(xml.find("<cbc:IssueDate>2025-01-01</cbc:IssueDate>"), std::string::npos);
  EXPECT_NE(xml.find("<cbc:IssueTime>01:30:00</cbc:IssueTime>"), std::string::npos);
  EXPECT_EQ(r["status"], "APPROVED");
}

TEST_F(EArchiveIssue, WithoutTheShopsIdentityNothingIsIssued) {
  plant(three_line_sale("S-1", "R-1"));
  exec("DELETE FROM _system_meta WHERE key = 'seller_identity'");
  for (const json& offline : {json(false), json(true)})
    EXPECT_EQ(fails("send_earchive_invoice", send_args("S-1", "EA-1", {{"simulateOffline", offline}})),
              std::string("Doğrulama Hatası: ") + std::string(invoicing::kSellerMissingText));
  // Counts cannot be negative, so a sum of 0 means that both tables are empty.
  EXPECT_EQ(query_int("SELECT count(*) FROM earchive_invoices") + query_int("SELECT count(*) FROM outbox_events"), 0);
}

TEST_F(EArchiveIssue, RefusalsAndBuyerArguments) {
  plant(three_line_sale("S-1", "R-1"));
  // It has totals but no lines, so the refusal at the end of the test must come from the lines and
  // not from an amount of zero.
  SeedSale empty;
  empty.id = "S-0";
  empty.receipt_no = "R-0";
  empty.total_gross = 500;
  empty.total_vat = 50;
  empty.status = "CANCELLED";
  plant(empty);

  // Both arguments are bad here, and the unknown sale is the one reported: it is looked for before
  // the number is judged.
  EXPECT_EQ(fails("send_earchive_invoice", send_args("nope", "  ")), "Kayıt Bulunamadı: Satış bulunamadı: nope");
  EXPECT_EQ(fails("send_earchive_invoice", send_args("S-1", " \t")), "Doğrulama Hatası: Fatura numarası boş olamaz");
  EXPECT_NE(fails("send_earchive_invoice", R"({"saleId":"S-1"})").find("invoiceNo"), std::string::npos);

  struct Case {
    json extra;
    const char* title;
    const char* tax_id;
    json email;
  };
  // The title decides whether there is a buyer at all. In the first case the tax number and the
  // e-mail come without one, and both are dropped; in the second a title alone keeps its e-mail
  // and gets 11111111111.
  const Case cases[] = {
      {{{"customerTaxId", "1234567890"}, {"customerEmail", "x@y.z"}}, "Nihai Tüketici", "11111111111", nullptr},
      {{{"customerTitle", "Ali Veli"}, {"customerEmail", "a@v.tr"}}, "Ali Veli", "11111111111", "a@v.tr"},
      // A blank title names nobody: the final consumer.
      {{{"customerTitle", ""}, {"customerTaxId", ""}}, "Nihai Tüketici", "11111111111", nullptr},
      {{{"customerTitle", "Firma"}, {"customerTaxId", "1234567890"}}, "Firma", "1234567890", nullptr},
  };
  int n = 0;
  std::vector<std::string> docs;
  for (const auto& c : cases) {
    json extra = c.extra;
    // Queued on purpose: the e-mail is read from the outbox payload, which an approved invoice
    // would not have.
    extra["simulateOffline"] = true;
    // A sale of its own for each: a sale's second issue answers its first.
    const std::string sale = "S-B" + std::to_string(++n);
    plant(three_line_sale(sale, "R-B" + std::to_string(n)));
    const json r = json::parse(ok("send_earchive_invoice", send_args(sale, "B-" + std::to_string(n), extra)));
    const json row = json::parse(ok("get_earchive_invoice", json{{"uuid", r["invoice_uuid"]}}.dump()));
    EXPECT_EQ(row["customer_title"], c.title);
    EXPECT_EQ(row["customer_tax_id"], c.tax_id);
    // Events pile up over the loop, so the payload is picked by the uuid of this invoice.
    const json payload = json::parse(
        query_text("SELECT payload FROM outbox_events WHERE aggregate_id = '" + r["invoice_uuid"].get<std::string>() +
                   "'"));
    EXPECT_EQ(payload["customer_email"], c.email);
    // The buyer's e-mail goes to the integrator only, never into the XML.
    const std::string xml = row["ubl_xml"];
    EXPECT_EQ(xml.find("ElectronicMail>a@v.tr"), std::string::npos);
    // A 10-digit VKN is a company's.
    EXPECT_EQ(xml.find("<cac:PartyName><cbc:Name>Firma</cbc:Name></cac:PartyName>") != std::string::npos,
              std::string(c.title) == "Firma");
    docs.push_back(xml);
  }
  test::expect_schema_valid(docs);

  // A sale without lines makes no document.
  EXPECT_EQ(fails("send_earchive_invoice", send_args("S-0", "E-0")),
            "Doğrulama Hatası: Kalemi olmayan satış için e-Arşiv fatura düzenlenemez");
}

TEST_F(EArchiveIssue, Records) {
  EXPECT_EQ(ok("list_earchive_invoices"), "[]");
  EXPECT_EQ(ok("get_earchive_invoice", R"({"uuid":"none"})"), "null");
  SeedSale s = three_line_sale("S-1", "R-1");
  plant(s);
  // Inserted directly, as the command would answer one invoice for the sale. Row i is created at
  // second i, which makes u22 the newest.
  for (int i = 0; i < 23; ++i)
    exec(fmt::format("INSERT INTO earchive_invoices (id, sale_id, invoice_uuid, invoice_no, customer_title, "
                     "customer_tax_id, total_payable, total_vat, status, ubl_xml, created_at, updated_at) VALUES "
                     "('einv-u{0}', 'S-1', 'u{0}', 'N{0}', 'T', '1', {0}, 0, 'APPROVED', 'x', {0}, {0})",
                     i));
  const json all = json::parse(ok("list_earchive_invoices"));
  // Without a limit the newest 20 come first to last: u22 down to u3, as 22 - 19 = 3.
  ASSERT_EQ(all.size(), 20u);
  EXPECT_EQ(all[0]["invoice_uuid"], "u22");
  EXPECT_EQ(all[19]["invoice_uuid"], "u3");
  EXPECT_EQ(all[0].size(), 16u);
  EXPECT_TRUE(all[0]["signed_hash"].is_null());
  EXPECT_TRUE(all[0]["pdf_url"].is_null());
  // Zero is a limit of its own and must not be taken for a missing one, which would give 20.
  EXPECT_EQ(ok("list_earchive_invoices", R"({"limit":0})"), "[]");
  EXPECT_EQ(json::parse(ok("list_earchive_invoices", R"({"limit":100})")).size(), 23u);
  // The largest unsigned 64-bit number does not fit a signed one. It has to mean all rows and not
  // turn into -1, which is refused below.
  EXPECT_EQ(json::parse(ok("list_earchive_invoices", R"({"limit":18446744073709551615})")).size(), 23u);
  EXPECT_FALSE(call("list_earchive_invoices", R"({"limit":-1})"));
  EXPECT_FALSE(call("list_earchive_invoices", R"({"limit":1.5})"));
  // The uuid is matched by exact case: U1 finds nothing and answers null rather than an error,
  // while u1 finds its row.
  EXPECT_EQ(ok("get_earchive_invoice", R"({"uuid":"U1"})"), "null");
  EXPECT_EQ(json::parse(ok("get_earchive_invoice", R"({"uuid":"u1"})"))["invoice_no"], "N1");
  // A row goes with its sale.
  exec("DELETE FROM sales WHERE id = 'S-1'");
  EXPECT_EQ(ok("list_earchive_invoices"), "[]");
}

}  // namespace
}  // namespace pelvaro
