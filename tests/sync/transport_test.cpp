#include <gtest/gtest.h>

#include <ctime>
#include <thread>

#include "platform/clock.hpp"
#include "platform/text.hpp"
#include "sync/http_sync_transport.hpp"
#include "sync/offline_sync_transport.hpp"
#include "sync_test_support.hpp"

namespace pelvaro::sync {
namespace {

std::vector<OutboxEvent> three_events() {
  std::vector<OutboxEvent> events;
  for (int i = 0; i < 3; ++i) {
    events.push_back({fmt::format("evt_{}", i), fmt::format("SALE:{}", i), "SALE", fmt::format("s{}", i),
                      R"({"k":1})", "PENDING", 0, std::nullopt, 100 + i, std::nullopt});
  }
  return events;
}

TEST(HttpSyncTransportTest, PostsTheBatchAsOneJsonArrayWithTheBearerToken) {
  test::HttpSink sink;
  HttpSyncTransport transport(sink.url(), "s3cret-token");
  auto events = three_events();
  ASSERT_TRUE(transport.push_events(events));
  ASSERT_TRUE(transport.push_events({}));
  auto got = sink.received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].path, "/push");
  EXPECT_EQ(got[0].body, push_body(events));
  EXPECT_EQ(got[0].content_type, "application/json");
  EXPECT_EQ(got[0].authorization, "Bearer s3cret-token");
  EXPECT_EQ(got[1].body, "[]");
}

TEST(HttpSyncTransportTest, AuthorizationHeaderOnlyWithAToken) {
  test::HttpSink sink;
  ASSERT_TRUE(HttpSyncTransport(sink.url(), std::nullopt).push_events(three_events()));
  ASSERT_TRUE(HttpSyncTransport(sink.url(), "").push_events(three_events()));
  auto got = sink.received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_FALSE(got[0].has_authorization);
  ASSERT_TRUE(got[1].has_authorization);
  // "Bearer " with its blank; the server may trim the blank at the end.
  EXPECT_EQ(got[1].authorization.substr(0, 6), "Bearer");
}

TEST(HttpSyncTransportTest, TwoHundredsAcceptOtherStatusesRefuseWithStatusAndBody) {
  struct Case {
    int status;
    std::string body;
    std::string content_type;
    std::optional<std::string> failure;  // none: accepted
    PushFailureKind kind = PushFailureKind::Transient;
  };
  constexpr auto kRefused = PushFailureKind::Refused;
  constexpr auto kEndpoint = PushFailureKind::Endpoint;
  const Case cases[] = {
      {200, "", "text/plain", std::nullopt},
      {204, "", "text/plain", std::nullopt},
      {299, "ignored", "text/plain", std::nullopt},
      {300, "", "text/plain", "Sunucu HTTP 300 Multiple Choices döndürdü: "},
      {304, "", "text/plain", "Sunucu HTTP 304 Not Modified döndürdü: "},
      {400, "eksik alan", "text/plain", "Sunucu HTTP 400 Bad Request döndürdü: eksik alan", kRefused},
      {401, "token expired", "text/plain",
       "Bulut oturumu yenilenmeli: Sunucu HTTP 401 Unauthorized döndürdü: token expired", kEndpoint},
      {403, "", "text/plain", "Bulut oturumu yenilenmeli: Sunucu HTTP 403 Forbidden döndürdü: ", kEndpoint},
      {404, "yok", "text/plain", "Bulut adresi bulunamadı: Sunucu HTTP 404 Not Found döndürdü: yok", kEndpoint},
      {409, "", "text/plain", "Sunucu HTTP 409 Conflict döndürdü: ", kRefused},
      {413, "", "text/plain", "Sunucu HTTP 413 Payload Too Large döndürdü: ", kRefused},
      {429, "", "text/plain", "Sunucu HTTP 429 Too Many Requests döndürdü: "},
      {500, "{\"e\":1}", "application/json", "Sunucu HTTP 500 Internal Server Error döndürdü: {\"e\":1}"},
      {503, "", "text/plain", "Sunucu HTTP 503 Service Unavailable döndürdü: "},
      {599, "x", "text/plain", "Sunucu HTTP 599 <unknown status code> döndürdü: x"},
      // The byte-order mark wins over the declared charset and is removed.
      {502, std::string("\xFF\xFE\x5E\x01\x31\x01", 6), "text/plain; charset=utf-8",
       "Sunucu HTTP 502 Bad Gateway döndürdü: Şı"},
      {502, "\xDE\xFD", "text/plain; charset=\"ISO-8859-9\"", "Sunucu HTTP 502 Bad Gateway döndürdü: Şı"},
      {502, "ok\xFF", "text/plain", "Sunucu HTTP 502 Bad Gateway döndürdü: ok\xEF\xBF\xBD"},
      {502, "x", "text/plain; charset=no-such-encoding", "Sunucu HTTP 502 Bad Gateway döndürdü: x"},
  };
  test::HttpSink sink;
  HttpSyncTransport transport(sink.url(), std::nullopt);
  for (const auto& c : cases) {
    sink.answer(c.status, c.body, c.content_type);
    auto r = transport.push_events(three_events());
    if (!c.failure) {
      EXPECT_TRUE(r) << c.status << ": " << r.error().text;
      continue;
    }
    ASSERT_FALSE(r) << c.status;
    EXPECT_EQ(r.error().text, *c.failure);
    EXPECT_EQ(r.error().kind, c.kind) << c.status;
    EXPECT_EQ(r.error().status, c.status);
    EXPECT_FALSE(r.error().retry_after) << c.status;
  }
  EXPECT_EQ(sink.count(), std::size(cases));
}

TEST(HttpSyncTransportTest, RefusalTextKeepsAtMost8KiBAndNeverTheToken) {
  test::HttpSink sink;
  HttpSyncTransport transport(sink.url(), "tok-123456");
  sink.answer(401, "bad token tok-123456 " + std::string(20000, 'a'));
  auto r = transport.push_events(three_events());
  ASSERT_FALSE(r);
  const std::string prefix = "Bulut oturumu yenilenmeli: Sunucu HTTP 401 Unauthorized döndürdü: bad token *** ";
  ASSERT_EQ(r.error().text.substr(0, prefix.size()), prefix);
  EXPECT_EQ(r.error().text.find("tok-123456"), std::string::npos);
  EXPECT_LE(r.error().text.size(), prefix.size() - std::string("bad token *** ").size() + kMaxStoredBodyBytes);
  EXPECT_EQ(platform::cut_utf8("aaş", 3), "aa");  // never half a character
}

TEST(HttpSyncTransportTest, NoAnswerIsAConnectionFailureThatIsNoAttempt) {
  const int port = test::closed_port();
  struct Case {
    std::string url;
    std::optional<std::string> token;
  };
  const Case cases[] = {
      {fmt::format("http://127.0.0.1:{}/push", port), "tok"},
      {fmt::format("http://kullanici:gizli-parola@127.0.0.1:{}/push", port), std::nullopt},
      {"", std::nullopt},
      {"ftp://127.0.0.1/push", std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = HttpSyncTransport(c.url, c.token).push_events(three_events());
    ASSERT_FALSE(r) << c.url;
    EXPECT_EQ(r.error().text.rfind("Ağ/Bağlantı hatası: ", 0), 0u) << r.error().text;
    EXPECT_GT(r.error().text.size(), std::string("Ağ/Bağlantı hatası: ").size());
    EXPECT_EQ(r.error().kind, PushFailureKind::NoAnswer);
    EXPECT_FALSE(r.error().timed_out);
    EXPECT_EQ(r.error().text.find("gizli-parola"), std::string::npos);
  }
  EXPECT_EQ(redact_url("https://kullanici:gizli@host:1/p?q=1"), "https://host:1/p?q=1");
  EXPECT_EQ(redact_url("https://host/p@x"), "https://host/p@x");
}

TEST(HttpSyncTransportTest, ATokenWithALineBreakIsRefusedBeforeAnythingIsSent) {
  test::HttpSink sink;
  auto r = HttpSyncTransport(sink.url(), "abc\r\nX-Injected: 1").push_events(three_events());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "Ağ/Bağlantı hatası: Authorization başlık değeri geçersiz");
  EXPECT_EQ(r.error().kind, PushFailureKind::NoAnswer);
  EXPECT_EQ(sink.count(), 0u);
}

// A date is the endpoint's clock: read against the answer's own Date, so a
// till an hour slow or fast waits what was asked; without a readable Date
// no wait is read.
TEST(HttpSyncTransportTest, RetryAfterIsReadInSecondsOrAsADateAgainstTheAnswersDate) {
  const std::int64_t now = platform::unix_now();
  struct Case {
    std::string what;
    std::optional<std::string> date;  // the answer's Date header
    std::string value;
    std::optional<std::int64_t> wait;  // none: no wait read
    bool dated = false;
  };
  const std::string server_now = test::http_date(now);
  const Case cases[] = {
      {"seconds", std::nullopt, "30", 30},
      {"zero seconds", server_now, "0", 0},
      {"till an hour slow", test::http_date(now + 3600), test::http_date(now + 3600 + 120), 120, true},
      {"till an hour fast", test::http_date(now - 3600), test::http_date(now - 3600 + 120), 120, true},
      {"date before the answer's", server_now, "Wed, 21 Oct 2015 07:28:00 GMT", 0, true},
      {"date without a Date", std::nullopt, test::http_date(now + 120), std::nullopt},
      {"date with an unreadable Date", "dün", test::http_date(now + 120), std::nullopt},
      {"impossible date", server_now, "Wed, 32 Oct 2015 07:28:00 GMT", std::nullopt},
      {"obsolete date form", server_now, "Wednesday, 21-Oct-15 07:28:00 GMT", std::nullopt},
      {"negative", server_now, "-5", std::nullopt},
      {"too many digits", server_now, "99999999999999999999999", std::nullopt},
      {"words", server_now, "birazdan", std::nullopt},
  };
  test::HttpSink sink;
  HttpSyncTransport transport(sink.url(), std::nullopt);
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> headers{{"Retry-After", c.value}};
    if (c.date) headers.emplace_back("Date", *c.date);
    sink.answer(429, "", "text/plain", headers);
    auto r = transport.push_events(three_events());
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().kind, PushFailureKind::Transient) << c.what;
    if (!c.wait) {
      EXPECT_FALSE(r.error().retry_after) << c.what;
      continue;
    }
    ASSERT_TRUE(r.error().retry_after) << c.what;
    EXPECT_EQ(r.error().retry_after->count(), *c.wait) << c.what;
    EXPECT_EQ(r.error().retry_after_dated, c.dated) << c.what;
  }
}

TEST(HttpSyncTransportTest, TheTimeOutGrowsWithTheBody) {
  using std::chrono::milliseconds;
  struct Case {
    std::size_t bytes;
    milliseconds timeout;
  };
  const Case cases[] = {{0, milliseconds(10'000)},    {1, milliseconds(11'000)},     {8192, milliseconds(11'000)},
                        {8193, milliseconds(12'000)}, {65536, milliseconds(18'000)}, {80'000, milliseconds(20'000)}};
  for (const auto& c : cases) EXPECT_EQ(push_timeout(c.bytes), c.timeout) << c.bytes;
  EXPECT_EQ(push_timeout(100, milliseconds(500)), milliseconds(1'500));
  EXPECT_EQ(events_within({}, 64 * 1024), 0u);

  // An endpoint that answers after the time-out of a small body (0.3 s and
  // 1 s for its 8 KiB begun): no answer, and a time-out.
  test::HttpSink sink;
  sink.on_request([] { std::this_thread::sleep_for(std::chrono::milliseconds(2'500)); });
  const auto started = std::chrono::steady_clock::now();
  auto r = HttpSyncTransport(sink.url(), std::nullopt, milliseconds(300)).push_events(three_events());
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, PushFailureKind::NoAnswer);
  EXPECT_TRUE(r.error().timed_out) << r.error().text;
  EXPECT_GE(took, milliseconds(1'250));
  EXPECT_LT(took, milliseconds(2'400));
}

TEST(HttpSyncTransportTest, AlwaysOnline) {
  HttpSyncTransport transport("http://127.0.0.1:1/", std::nullopt);
  EXPECT_TRUE(transport.is_online());
  transport.set_online(false);
  EXPECT_TRUE(transport.is_online());
}

TEST(OfflineSyncTransportTest, AcceptsOnlyWhileSwitchedOn) {
  OfflineSyncTransport transport;
  EXPECT_FALSE(transport.is_online());
  auto events = three_events();
  auto off = transport.push_events(events);
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error().text, "Ağ bağlantısı yok (Çevrimdışı Mod)");
  EXPECT_EQ(off.error().kind, PushFailureKind::NoAnswer);
  transport.set_online(true);
  EXPECT_TRUE(transport.is_online());
  EXPECT_TRUE(transport.push_events(events));
  EXPECT_TRUE(transport.push_events({}));
  transport.set_online(false);
  EXPECT_FALSE(transport.push_events(events));
}

}  // namespace
}  // namespace pelvaro::sync
