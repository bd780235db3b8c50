// The Android terminal client against a terminal app on 127.0.0.1.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hardware/okc/android_pos_client.hpp"

namespace pelvaro::hardware::okc {
namespace {

using namespace std::chrono_literals;

// One recorded request, copied out of the server's objects so that it can be examined after the
// handler has returned.
struct Seen {
  std::string path;
  std::string body;
  httplib::Headers headers;
};

// The terminal app: every POST is recorded and answered by `reply`.
class TerminalApp {
 public:
  using Reply = std::function<void(httplib::Response&)>;

  explicit TerminalApp(Reply reply) : TerminalApp(std::make_unique<httplib::Server>(), std::move(reply)) {}
  // Takes the server as an argument so that a TLS server can stand in for the plain one. The order
  // matters: the handler is registered and the port bound before the thread starts, and the
  // constructor returns only once the server is running.
  TerminalApp(std::unique_ptr<httplib::Server> server, Reply reply) : server_(std::move(server)), reply_(std::move(reply)) {
    server_->Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      {
        // Handlers run on the server's threads while the test calls seen(). The request is
        // recorded before the reply is produced, so a client that has its answer will find its
        // request here. The lock ends before reply_, so a slow reply does not block seen().
        std::lock_guard lock(mutex_);
        seen_.push_back({req.path, req.body, req.headers});
      }
      reply_(res);
    });
    // The system picks a free port. It is known before the server thread starts, so base() is
    // valid as soon as the constructor is done.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only reaches a server that is already running.
    while (!server_->is_running()) std::this_thread::sleep_for(1ms);
  }
  ~TerminalApp() {
    // Makes listen_after_bind() return, without which the join would wait forever. The thread must
    // be joined here, since destroying a joinable std::thread ends the program.
    server_->stop();
    thread_.join();
  }

  std::string base() const { return fmt::format("http://127.0.0.1:{}", port_); }
  int port() const { return port_; }
  std::vector<Seen> seen() {
    // The copy is made under the lock, so the caller's list does not change while later requests
    // arrive.
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  Reply reply_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Seen> seen_;
};

TerminalApp::Reply answer(int status, std::string body, std::string content_type = "application/json") {
  // Captures by copy, because the reply is called later on a server thread, when the arguments of
  // answer() are gone.
  return [=](httplib::Response& res) {
    res.status = status;
    res.set_content(body, content_type);
  };
}

// An approval gives a marker that equals none of the expected error texts, so an unwanted approval
// fails the comparison instead of dereferencing a missing error.
std::string error_of(const TerminalResult<CardPaymentResult>& r) { return r ? std::string("(approved)") : r.error().display(); }

TEST(AndroidPosClient, SaleRequestAndMinimalApproval) {
  TerminalApp app(answer(200, R"({"status":"approved"})"));
  // All slashes at the end of the base are dropped, otherwise the path below would start with more
  // than one.
  AndroidPosClient client(app.base() + "//");
  auto r = client.sale(12345, 1);
  ASSERT_TRUE(r.has_value()) << r.error().display();
  const auto seen = app.seen();
  ASSERT_EQ(seen.size(), 1U);
  EXPECT_EQ(seen[0].path, "/api/v1/sale");
  // Compared as text: the order of the members and the amount as a whole number of kuruş, without
  // a decimal point, are part of what is pinned.
  EXPECT_EQ(seen[0].body, R"({"amount":12345,"installment":1,"currency":"TRY"})");
  EXPECT_EQ(seen[0].headers.find("Content-Type")->second, "application/json");
  EXPECT_EQ(seen[0].headers.count("User-Agent"), 0U);
  EXPECT_EQ(seen[0].headers.count("Authorization"), 0U);

  EXPECT_TRUE(r->success);
  // The reply held nothing but a status, so this and the fields down to the customer slip are the
  // values the client fills in itself.
  EXPECT_EQ(r->provision_code, "000000");
  EXPECT_EQ(r->rrn, "000000000000");
  EXPECT_EQ(r->card_masked_pan, "**** **** **** ****");
  EXPECT_EQ(r->card_brand, "Banka Kartı");
  EXPECT_EQ(r->slip_merchant_copy, "");
  EXPECT_EQ(r->slip_customer_copy, "");
  // Amount and installment come from the request; the reply did not repeat them.
  EXPECT_EQ(r->amount_kurus, 12345);
  EXPECT_EQ(r->installment, 1);
  // Seconds since 1970, taken at run time, so only a lower bound can be checked.
  EXPECT_GT(r->timestamp, 1'700'000'000U);
}

TEST(AndroidPosClient, ApprovedRepliesAreTakenAsSent) {
  struct Case {
    const char* name;
    std::string body;
    // Holds just the texts taken from the reply; the loop adds amount, installment and time.
    CardPaymentResult expected;
  };
  auto result = [](std::string prov, std::string rrn, std::string pan, std::string brand, std::string m, std::string c) {
    CardPaymentResult r;
    r.provision_code = std::move(prov);
    r.rrn = std::move(rrn);
    r.card_masked_pan = std::move(pan);
    r.card_brand = std::move(brand);
    r.slip_merchant_copy = std::move(m);
    r.slip_customer_copy = std::move(c);
    return r;
  };
  // The status word is compared without regard to case, and unknown members are skipped. A full
  // card number keeps its first six and last four digits, so 5400123456788812 becomes
  // 540012******8812, while a number that arrives masked stays as sent. Null or absent members
  // take the default, an empty string does not. In the array form the members are found by
  // position.
  const std::vector<Case> cases{
      {"full reply, mixed-case SUCCESS, extra members",
       R"({"terminal_id":7,"status":"SuCcEsS","provision_code":"A1B2C3","rrn":"123456789012",)"
       R"("card_masked_pan":"5400 **** **** 8812","card_brand":"Visa","merchant_slip":"M\nS",)"
       R"("customer_slip":"C","error_message":"ignored","extra":{"a":[1,2]}})",
       result("A1B2C3", "123456789012", "5400 **** **** 8812", "Visa", "M\nS", "C")},
      {"a full card number is masked", R"({"status":"APPROVED","card_masked_pan":"5400123456788812"})",
       result("000000", "000000000000", "540012******8812", "Banka Kartı", "", "")},
      {"empty strings stay empty, nulls take defaults",
       R"({"status":"approved","provision_code":"","rrn":null,"card_brand":""})",
       result("", "000000000000", "**** **** **** ****", "", "", "")},
      {"array form", R"(["APPROVED","P1","R1","**** 1234",null,null,null,null])",
       result("P1", "R1", "**** 1234", "Banka Kartı", "", "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalApp app(answer(200, c.body));
    auto r = AndroidPosClient(app.base()).sale(700, 4);
    ASSERT_TRUE(r.has_value()) << r.error().display();
    CardPaymentResult expected = c.expected;
    expected.amount_kurus = 700;
    expected.installment = 4;
    // Copied from the result so that the comparison of whole records does not depend on the clock.
    expected.timestamp = r->timestamp;
    EXPECT_EQ(*r, expected);
  }
}

TEST(AndroidPosClient, Declines) {
  struct Case {
    const char* name;
    TerminalApp::Reply reply;
    std::string text;
  };
  // Two paths lead to a decline. With HTTP 200 the code is the status word exactly as sent, and
  // the default message replaces only a null or absent one. With the other HTTP statuses tried
  // here the code is the status line and the message is the body, converted to UTF-8: byte FD is
  // read as ı under ISO-8859-9 and becomes the replacement character when no charset is named.
  const std::vector<Case> cases{
      {"status word with message", answer(200, R"({"status":"DECLINED","error_message":"Yetersiz bakiye"})"),
       "Banka/POS Ödemeyi Reddetti [Kod: DECLINED]: Yetersiz bakiye"},
      {"no message", answer(200, R"({"status":"declined"})"),
       "Banka/POS Ödemeyi Reddetti [Kod: declined]: Ödeme terminal tarafından reddedildi"},
      {"null message", answer(200, R"({"status":"DECLINED","error_message":null})"),
       "Banka/POS Ödemeyi Reddetti [Kod: DECLINED]: Ödeme terminal tarafından reddedildi"},
      {"empty message", answer(200, R"({"status":"DECLINED","error_message":""})"),
       "Banka/POS Ödemeyi Reddetti [Kod: DECLINED]: "},
      {"status with a blank is no approval", answer(200, R"({"status":" SUCCESS"})"),
       "Banka/POS Ödemeyi Reddetti [Kod:  SUCCESS]: Ödeme terminal tarafından reddedildi"},
      {"500 with an ISO-8859-9 body", answer(500, "Sunucu hatas\xFD", "text/plain; charset=ISO-8859-9"),
       "Banka/POS Ödemeyi Reddetti [Kod: 500 Internal Server Error]: Sunucu hatası"},
      {"503 with a non-UTF-8 body and no charset", answer(503, "kapal\xFD", "text/plain"),
       "Banka/POS Ödemeyi Reddetti [Kod: 503 Service Unavailable]: kapal\xEF\xBF\xBD"},
      {"status without a phrase", answer(499, "", "text/plain"),
       "Banka/POS Ödemeyi Reddetti [Kod: 499 <unknown status code>]: "},
      {"redirect is not followed",
       [](httplib::Response& res) { res.set_redirect("/api/v1/elsewhere", 302); },
       "Banka/POS Ödemeyi Reddetti [Kod: 302 Found]: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalApp app(c.reply);
    EXPECT_EQ(error_of(AndroidPosClient(app.base()).sale(100, 1)), c.text);
    // Exactly one request, so the client neither retried nor followed the redirect. A repeated
    // sale request could charge the card twice.
    EXPECT_EQ(app.seen().size(), 1U);
  }
}

TEST(AndroidPosClient, UnreadableRepliesAreProtocolErrors) {
  struct Case {
    const char* name;
    std::string body;
    std::string reason;  // after "JSON parse hatası: "; empty: any
  };
  // Columns count from 1 and name the last character read. {"rrn":"1"} is 11 characters long, and
  // the missing status is noticed at its closing brace. In the repeated member case column 36 is
  // the closing quote of the second "rrn", before its value is looked at.
  const std::vector<Case> cases{
      {"not JSON", "merhaba", ""},
      {"empty body", "", ""},
      {"no status", R"({"rrn":"1"})", "missing field `status` at line 1 column 11"},
      {"null status", R"({"status":null})", ""},
      {"numeric status", R"({"status":200})", ""},
      {"number in a text member", R"({"status":"APPROVED","rrn":12})", ""},
      {"repeated member", R"({"status":"APPROVED","rrn":"1","rrn":"2"})", "duplicate field `rrn` at line 1 column 36"},
      {"text after the object", R"({"status":"APPROVED"} x)", ""},
      {"byte-order mark", "\xEF\xBB\xBF{\"status\":\"APPROVED\"}", ""},
      {"invalid UTF-8 in a string", "{\"status\":\"APPROVED\",\"rrn\":\"\xFF\"}", ""},
      {"array too short", R"(["APPROVED","P1"])", ""},
      {"array too long", R"(["APPROVED",null,null,null,null,null,null,null,null])", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalApp app(answer(200, c.body));
    const std::string text = error_of(AndroidPosClient(app.base()).sale(100, 1));
    const std::string prefix = "Protokol / Veri Hatası: JSON parse hatası: ";
    // Has to stop the test here, since substr() below throws when the text is shorter than the
    // prefix.
    ASSERT_TRUE(text.starts_with(prefix)) << text;
    if (!c.reason.empty()) {
      EXPECT_EQ(text.substr(prefix.size()), c.reason);
    }
  }
  // Blanks after the object are fine.
  TerminalApp app(answer(200, "{\"status\":\"APPROVED\"} \r\n\t"));
  EXPECT_TRUE(AndroidPosClient(app.base()).sale(100, 1).has_value());
}

TEST(AndroidPosClient, OversizedReplyIsNotRead) {
  // The body is a well-formed approval of a little over 2 MiB. Only the limit of 1048576 bytes can
  // turn it into an error.
  TerminalApp app(answer(200, R"({"status":"APPROVED","merchant_slip":")" + std::string(2 * 1024 * 1024, 'x') + "\"}"));
  EXPECT_EQ(error_of(AndroidPosClient(app.base()).sale(100, 1)),
            "Protokol / Veri Hatası: JSON parse hatası: yanıt gövdesi 1048576 baytı aşıyor");
}

TEST(AndroidPosClient, TimeOuts) {
  // No reply head in time: a connection failure.
  {
    // The handler sleeps four times as long as the client's limit of 100 ms, so not even the
    // status line arrives in time.
    TerminalApp app([](httplib::Response& res) {
      std::this_thread::sleep_for(400ms);
      res.set_content(R"({"status":"APPROVED"})", "application/json");
    });
    const std::string text = error_of(AndroidPosClient(app.base(), 100ms).sale(100, 1));
    // Only the start is compared, because the rest is the wording of the transport.
    EXPECT_TRUE(text.starts_with(fmt::format("EFT-POS Cihazına Bağlanılamadı: {}/api/v1/sale: ", app.base()))) << text;
  }
  // The head arrives, the body does not finish before the client has given
  // up: the rest waits for the gate, so the limit can be generous enough for
  // a loaded machine to deliver the head in time.
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    // Tells the waiting handler that the gate is open even if release() ran before the wait began;
    // a notification alone would be lost then.
    bool open = false;
    void release() {
      {
        std::lock_guard lock(mutex);
        open = true;
      }
      opened.notify_all();
    }
  };
  // The gate is shared because the content provider runs on a server thread after the reply
  // function has returned.
  auto slow_body = [](int status, std::shared_ptr<Gate> gate) {
    return [status, gate](httplib::Response& res) {
      res.status = status;
      res.set_chunked_content_provider("application/json", [gate](std::size_t, httplib::DataSink& sink) {
        // Exactly the 10 bytes of {"status": and so a body that has begun but is not yet valid
        // JSON.
        sink.write("{\"status\":", 10);
        std::unique_lock lock(gate->mutex);
        // The cap of 10 s keeps a handler from waiting forever if the gate is never opened.
        gate->opened.wait_for(lock, 10s, [&] { return gate->open; });
        sink.done();
        return true;
      });
    };
  };
  {
    auto gate = std::make_shared<Gate>();
    TerminalApp app(slow_body(200, gate));
    const std::string text = error_of(AndroidPosClient(app.base(), 1500ms).sale(100, 1));
    // Opened before the app goes out of scope. The server waits for its running handlers when it
    // stops, so a closed gate would hold up the destructor until the cap.
    gate->release();
    // The head with status 200 did arrive, so running out of time in the body counts as an
    // unreadable reply and not as a failed connection.
    EXPECT_TRUE(text.starts_with("Protokol / Veri Hatası: JSON parse hatası: ")) << text;
  }
  {
    auto gate = std::make_shared<Gate>();
    TerminalApp app(slow_body(500, gate));
    const std::string text = error_of(AndroidPosClient(app.base(), 1500ms).sale(100, 1));
    gate->release();
    // With an error status the decline stands without its body: the 10 bytes already received are
    // dropped and the message stays empty.
    EXPECT_EQ(text, "Banka/POS Ödemeyi Reddetti [Kod: 500 Internal Server Error]: ");
  }
}

TEST(AndroidPosClient, RequestsThatCannotBeMade) {
  std::string closed_base;
  {
    // Lives just long enough to obtain a port. After this block nothing of the test listens there,
    // and connecting to it fails.
    TerminalApp gone(answer(200, "{}"));
    closed_base = gone.base();
  }
  struct Case {
    std::string base;
    std::string prefix;
  };
  // Each of these ends as a connection failure that names the full address tried. The base "/"
  // loses its slash and leaves only the path.
  const std::vector<Case> cases{
      {closed_base, fmt::format("EFT-POS Cihazına Bağlanılamadı: {}/api/v1/sale: ", closed_base)},
      {"/", "EFT-POS Cihazına Bağlanılamadı: /api/v1/sale: "},
      {"ftp://127.0.0.1:1", "EFT-POS Cihazına Bağlanılamadı: ftp://127.0.0.1:1/api/v1/sale: "},
      // Plain http to a public address is refused before any connection.
      {"http://203.0.113.9:8080",
       "EFT-POS Cihazına Bağlanılamadı: http://203.0.113.9:8080/api/v1/sale: şifresiz http yalnızca yerel ağdaki "
       "(loopback, özel veya bağlantı-yerel) adreslere izinlidir"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    const std::string text = error_of(AndroidPosClient(c.base).sale(100, 1));
    EXPECT_TRUE(text.starts_with(c.prefix)) << text;
  }
  // This base is one that was refused above, yet the error speaks of the amount: the amount is
  // checked before the address.
  auto zero = AndroidPosClient("http://203.0.113.9:8080").sale(0, 1);
  ASSERT_FALSE(zero.has_value());
  EXPECT_EQ(zero.error().display(), "Geçersiz Ödeme Tutarı: 0 kuruş (0 veya negatif olamaz)");
  EXPECT_EQ(AndroidPosClient("http://203.0.113.9:8080").sale(-1, 1).error().display(),
            "Geçersiz Ödeme Tutarı: -1 kuruş (0 veya negatif olamaz)");
}

// A certificate nobody vouches for.
struct SelfSigned {
  // Both pointers belong to this struct and are freed in the destructor. An instance is declared
  // before the server that uses it, so that it is destroyed after it.
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  SelfSigned() {
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from now on for 3600 seconds, so an expired date is not why the client refuses it.
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    // Points into the certificate and is not freed separately.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, which together with signing by its own key makes the
    // certificate self-signed.
    X509_set_issuer_name(cert, name);
    // Comes last, because the signature covers the fields set above; changing one afterwards would
    // make it invalid.
    X509_sign(cert, key, EVP_sha256());
  }
  ~SelfSigned() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

TEST(AndroidPosClient, TlsCertificatesAreVerified) {
  SelfSigned id;
  TerminalApp app(std::make_unique<httplib::SSLServer>(id.cert, id.key), answer(200, R"({"status":"APPROVED"})"));
  // Built by hand, since base() gives a plain http address.
  const std::string base = fmt::format("https://127.0.0.1:{}", app.port());
  const std::string text = error_of(AndroidPosClient(base).sale(100, 1));
  EXPECT_TRUE(text.starts_with(fmt::format("EFT-POS Cihazına Bağlanılamadı: {}/api/v1/sale: ", base))) << text;
  // The connection ends during the handshake, so no sale request reaches a terminal whose
  // certificate was not accepted.
  EXPECT_TRUE(app.seen().empty());
}

TEST(AndroidPosClient, Cancel) {
  struct Case {
    const char* name;
    TerminalApp::Reply reply;
    // True for cancelled, false for a refusal by the terminal, empty when the reply cannot be read
    // and an error is expected.
    std::optional<bool> answer;
  };
  // The HTTP status decides first: a 404 is a plain false although its body is not JSON, whereas
  // the same kind of body under 200 is a protocol error.
  const std::vector<Case> cases{
      {"cancelled", answer(200, R"({"status":"cancelled"})"), true},
      {"success", answer(200, R"({"status":"Success","error_message":null})"), true},
      {"failed", answer(200, R"({"status":"FAILED","error_message":"bulunamadı"})"), false},
      {"not found", answer(404, "not json at all"), false},
      {"redirect", [](httplib::Response& res) { res.set_redirect("/elsewhere", 302); }, false},
      {"not JSON", answer(200, "<html>"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalApp app(c.reply);
    auto r = AndroidPosClient(app.base() + "/").cancel("  R-1 ");
    const auto seen = app.seen();
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(seen[0].path, "/api/v1/cancel");
    // The reference goes out unchanged, including the blanks around it.
    EXPECT_EQ(seen[0].body, R"({"reference_id":"  R-1 "})");
    if (c.answer) {
      ASSERT_TRUE(r.has_value()) << r.error().display();
      EXPECT_EQ(*r, *c.answer);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_TRUE(r.error().display().starts_with("Protokol / Veri Hatası: JSON parse hatası: ")) << r.error().display();
    }
  }
  TerminalApp app(answer(200, R"({"status":"CANCELLED"})"));
  // An empty reference is not refused beforehand; it is sent and the terminal's answer counts.
  EXPECT_TRUE(AndroidPosClient(app.base()).cancel("").value());
  EXPECT_EQ(app.seen().at(0).body, R"({"reference_id":""})");
}

}  // namespace
}  // namespace pelvaro::hardware::okc
