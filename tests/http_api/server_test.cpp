/*
 * Drives a running local HTTP API over real sockets and checks who is let in, how methods and CORS
 * are answered, where the access token is kept and at what priority the server's threads run.
 * Requests go through the fixture's get() and send(), or raw_http() when the bytes themselves
 * matter, and answers are compared with exact bodies. Tests about the token set the environment or
 * the _system_meta rows before the server starts. To see what a later start does, they stop the
 * server, reset api_ and call start() again on the same database and token file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "platform/data_dir.hpp"
#include "platform/digest.hpp"

#include "api_fixture.hpp"

namespace pelvaro::test {
namespace {

// The nice value of each thread of this process whose name starts with
// `prefix`, by thread id.
std::map<std::string, int> thread_nice_values(const std::string& prefix) {
  // Reads /proc, so this works on Linux only. The nice value there belongs to a thread, not to the
  // whole process, which is why each entry under task is read on its own.
  std::map<std::string, int> out;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream stat(task.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The second field of stat is the thread name in parentheses. A name may itself hold spaces or
    // parentheses, so it is cut at the first '(' and the last ')'.
    const auto open = text.find('('), close = text.rfind(')');
    // A thread can end between the directory listing and the read. Its text is then empty and the
    // entry is skipped.
    if (open == std::string::npos || close == std::string::npos) continue;
    if (text.compare(open + 1, prefix.size(), prefix) != 0) continue;
    // Skips ')' and the space after it, so the first field read is number 3. The 17 reads below
    // run through fields 3 to 19 and leave the last one in `field`.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 0; i < 17 && fields >> field; ++i) {
    }
    out[task.path().filename().string()] = std::stoi(field);  // the 19th field of stat
  }
  return out;
}

// Bodies are compared byte for byte, so the alphabetical key order and the absence of spaces are
// part of what is checked.
const std::string kHealth =
    R"({"port":4040,"service":"Pelvaro Local Inventory & Accounts HTTP API","status":"ONLINE","version":"1.0.4"})";
const std::string kUnauthorized = R"({"error":"Unauthorized","message":"Geçersiz veya eksik X-Local-Token başlığı."})";
const std::string kForbidden =
    R"({"error":"Forbidden","message":"Geçersiz Host başlığı (DNS Rebinding engellendi)."})";
const std::string kNoUnits = R"({"data":[],"total":0})";

class LocalApiServer : public ApiFixture {
 protected:
  void SetUp() override {
    ApiFixture::SetUp();
    // Units that no product uses are removed, so the list route has the empty answer kNoUnits to
    // give. The base SetUp has to run first, since it provides the database.
    exec("DELETE FROM units WHERE id NOT IN (SELECT unit_id FROM products)");
  }
};

// Pins the order of the checks: Host first, then token, then route. A foreign Host gets 403 even
// with a valid token or on the open ping path, and an unknown path gets 401 without a token but
// 404 with one.
TEST_F(LocalApiServer, AccessRulesOnRealRequests) {
  struct Case {
    std::string path;
    httplib::Headers headers;
    int status;
    std::string body;
  };
  // The open paths match exactly: a query is ignored, but "/ping/" with its slash needs a token.
  // The first token header present decides, so a wrong x-local-token is refused although a valid
  // Bearer follows. "Bearer" is case-sensitive, while extra spaces after it are dropped. A token
  // one character too long or too short fails.
  const Case cases[] = {
      {"/api/v1/health", {}, 200, kHealth},
      {"/api/v1/ping?x=1", {}, 200, kHealth},
      {"/api/v1/ping", {{"Host", "evil.example"}}, 403, kForbidden},
      {"/api/v1/ping/", {}, 401, kUnauthorized},
      {"/api/v1/units", {}, 401, kUnauthorized},
      {"/api/v1/units", {{"Host", "evil.example"}, {"x-local-token", kApiToken}}, 403, kForbidden},
      {"/api/v1/units", {{"x-local-token", kApiToken}}, 200, kNoUnits},
      {"/api/v1/units", {{"Host", "LOCALHOST:4040"}, {"x-pelvaro-token", kApiToken}}, 200, kNoUnits},
      {"/api/v1/units", {{"authorization", "Bearer  " + kApiToken}}, 200, kNoUnits},
      {"/api/v1/units", {{"authorization", "bearer " + kApiToken}}, 401, kUnauthorized},
      {"/api/v1/units", {{"x-local-token", "wrong"}, {"authorization", "Bearer " + kApiToken}}, 401, kUnauthorized},
      {"/api/v1/units", {{"x-local-token", kApiToken + "x"}}, 401, kUnauthorized},
      {"/api/v1/units", {{"x-local-token", kApiToken.substr(1)}}, 401, kUnauthorized},
      {"/api/v1/nothing", {}, 401, kUnauthorized},
      {"/api/v1/nothing", {{"x-local-token", kApiToken}}, 404, ""},
      {"/api/v1/units/", {{"x-local-token", kApiToken}}, 404, ""},
  };
  for (const auto& c : cases) {
    auto a = get(c.path, c.headers);
    EXPECT_EQ(a.status, c.status) << c.path;
    EXPECT_EQ(a.body, c.body) << c.path;
    // The 404 answers have an empty body, and no content type is expected of them.
    if (!c.body.empty()) {
      EXPECT_EQ(a.content_type, "application/json") << c.path;
    }
  }
}

TEST_F(LocalApiServer, RawHostAndTokenBytes) {
  start();
  struct Case {
    std::string head;
    int status;
  };
  // A Host that is not ASCII is refused, while a missing one passes. A token header with such a
  // byte counts as absent, so x-pelvaro-token is used instead, unlike a readable wrong value,
  // which ends the search. The letter after each \x80 must not be a hex digit, or the escape would
  // swallow it.
  const Case cases[] = {
      {"GET /api/v1/health HTTP/1.1\r\n", 200},  // no Host at all
      {"GET /api/v1/health HTTP/1.1\r\nHost: local\x80host\r\n", 403},
      {"GET /api/v1/units HTTP/1.1\r\nHost: localhost\r\nx-local-token: a\x80z\r\nx-pelvaro-token: " + kApiToken +
           "\r\n",
       200},

  };
  for (const auto& c : cases) {
    // Each head stops after its last header line. This adds the final header and the blank line
    // that ends the request, and asks the server to close the connection after answering.
    auto answer = raw_http(port(), c.head + "Connection: close\r\n\r\n");
    EXPECT_EQ(raw_status(answer), c.status) << answer;
  }
}

TEST_F(LocalApiServer, MethodsAndCors) {
  auto post = send("POST", "/api/v1/units", {{"x-local-token", kApiToken}}, "{}", "application/json");
  EXPECT_EQ(post.status, 405);
  EXPECT_EQ(post.body, "");
  // Without a token the answer is 401 and not 405, so the token is checked before the method.
  auto del = send("DELETE", "/api/v1/units", {}, {}, {});
  EXPECT_EQ(del.status, 401);

  auto head = send("HEAD", "/api/v1/units", {{"x-local-token", kApiToken}}, {}, {});
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");

  // Preflight: answered by the CORS layer alone, token or not, Host or not.
  auto pre = send("OPTIONS", "/api/v1/anything",
                  {{"Origin", "pelvaro://localhost"}, {"Host", "evil.example"},
                   {"Access-Control-Request-Method", "GET"}},
                  {}, {});
  EXPECT_EQ(pre.status, 200);
  EXPECT_EQ(pre.body, "");
  // Reads last_headers_ at the time of the call, so it describes the latest request only. Check a
  // response's headers before sending the next one.
  auto header = [&](const char* name) {
    auto it = last_headers_.find(name);
    return it == last_headers_.end() ? std::string("<none>") : it->second;
  };
  EXPECT_EQ(header("Access-Control-Allow-Origin"), "pelvaro://localhost");
  EXPECT_EQ(header("Access-Control-Allow-Methods"), "GET,POST,OPTIONS");
  EXPECT_EQ(header("Access-Control-Allow-Headers"), "content-type,authorization,x-local-token,x-pelvaro-token");
  EXPECT_EQ(header("Vary"), "origin, access-control-request-method, access-control-request-headers");

  get("/api/v1/units", {{"Origin", "http://evil.example"}, {"x-local-token", kApiToken}});
  // An origin that is not allowed still gets its answer; only the allow header is left out. Vary
  // stays the same, so caches keep answers for different origins apart.
  EXPECT_EQ(header("Access-Control-Allow-Origin"), "<none>");
  EXPECT_EQ(header("Vary"), "origin, access-control-request-method, access-control-request-headers");
  get("/api/v1/units", {{"Origin", "http://pelvaro.localhost"}});
  // This request carries no token, yet the CORS header is expected on its answer too.
  EXPECT_EQ(header("Access-Control-Allow-Origin"), "http://pelvaro.localhost");
  // The front-end's development servers are allowed in debug builds only.
  send("OPTIONS", "/api/v1/units", {{"Origin", "http://localhost:5173"}}, {}, {});
#ifdef NDEBUG
  // The branch follows this test's own build flags, so the test and the server code must be built
  // with the same NDEBUG setting.
  EXPECT_EQ(header("Access-Control-Allow-Origin"), "<none>");
#else
  EXPECT_EQ(header("Access-Control-Allow-Origin"), "http://localhost:5173");
#endif
}

// With the variable set, only x-local-token opens the API: the right value sent as Bearer or in
// x-pelvaro-token is refused. Blanks around the variable's value are dropped, and the health path
// stays open.
TEST_F(LocalApiServer, EnvironmentTokenAlsoRequiredInLocalTokenHeader) {
  ::setenv("PELVARO_LOCAL_API_TOKEN", "  env-token  ", 1);
  start();
  EXPECT_EQ(get("/api/v1/units", {{"x-local-token", "env-token"}}).status, 200);
  auto bearer = get("/api/v1/units", {{"authorization", "Bearer env-token"}});
  EXPECT_EQ(bearer.status, 401);
  EXPECT_EQ(bearer.body, kUnauthorized);
  EXPECT_EQ(get("/api/v1/units", {{"x-pelvaro-token", "env-token"}}).status, 401);
  EXPECT_EQ(get("/api/v1/health", {}).status, 200);
  // The stored token no longer opens the API.
  EXPECT_EQ(get("/api/v1/units", {{"x-local-token", kApiToken}}).status, 401);
}

TEST_F(LocalApiServer, LegacyPlainTokenIsHashedInPlaceAndKeptInAPrivateFile) {
  // The blanks around the plain value are deliberate: the digest below is that of the trimmed
  // token.
  exec("UPDATE _system_meta SET value = '  " + kApiToken + " ' WHERE key = 'local_api_token'");
  EXPECT_EQ(get("/api/v1/units").status, 200);
  // Without this wait the queries below could run before the digest is written.
  api_->stop();  // joins the storing of the digest
  const std::string digest = query_text("SELECT value FROM _system_meta WHERE key = 'local_api_token'");
  EXPECT_EQ(digest, platform::hex_lower(platform::sha256(kApiToken)));
  EXPECT_EQ(query_text("SELECT value FROM _system_meta WHERE key = 'local_api_token_format'"), "sha256");
  EXPECT_EQ(token_file(), kApiToken);
  struct stat st {};
  ASSERT_EQ(::stat(token_path().c_str(), &st), 0);
  // Masking with 0777 leaves the permission bits: the owner may read and write, and nobody else
  // has access.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  api_.reset();
  start();  // the file's token is reused while its digest matches
  EXPECT_EQ(get("/api/v1/units").status, 200);
  // The stored digest is not accepted as a token, so reading the database alone does not open the
  // API.
  EXPECT_EQ(get("/api/v1/units", {{"x-local-token", digest}}).status, 401);
}

TEST_F(LocalApiServer, BlankEnvironmentTokenFallsBackAndGeneratedTokenIsStoredOnce) {
  ::setenv("PELVARO_LOCAL_API_TOKEN", "   ", 1);
  // With no stored token and a blank variable, the start has to generate a token.
  exec("DELETE FROM _system_meta WHERE key = 'local_api_token'");
  start();
  api_->stop();  // joins the storing of the generated token's digest
  const std::string token = token_file();
  EXPECT_EQ(token.size(), 64u);
  const std::string stored = query_text("SELECT value FROM _system_meta WHERE key = 'local_api_token'");
  EXPECT_EQ(stored, platform::hex_lower(platform::sha256(token)));
  // The plain token is in the file only; the database holds its digest.
  EXPECT_NE(stored, token);
  EXPECT_GT(query_int("SELECT updated_at FROM _system_meta WHERE key = 'local_api_token'"), 0);
  api_.reset();
  start();  // the second start reads it back
  EXPECT_EQ(get("/api/v1/units", {{"x-local-token", token}}).status, 200);
  EXPECT_EQ(query_text("SELECT value FROM _system_meta WHERE key = 'local_api_token'"), stored);

  // A token file that no longer matches the digest is not trusted: a new
  // token is made.
  api_->stop();
  api_.reset();
  // The call returns an error value, so false means the file was written. The server is stopped
  // and released beforehand, so the next start is the one that meets the changed file.
  ASSERT_FALSE(platform::write_private_file(token_path(), "forged\n"));
  start();
  EXPECT_EQ(get("/api/v1/units", {{"x-local-token", "forged"}}).status, 401);
  EXPECT_NE(token_file(), "forged");
  EXPECT_EQ(get("/api/v1/units", {{"x-local-token", token_file()}}).status, 200);
}

TEST_F(LocalApiServer, ServerThreadsRunBelowTheProgramsOthers) {
  // An empty prefix matches every thread, and the map is keyed by the kernel's thread id as text,
  // hence gettid().
  const int own = thread_nice_values("")[std::to_string(::gettid())];
  start();
  EXPECT_EQ(get("/api/v1/health", {}).status, 200);
  // The event thread and every worker, once each has started.
  std::map<std::string, int> api;
  // Threads lower themselves some time after start(), so this polls for up to about two seconds
  // (200 times 10 ms) and leaves as soon as all are lowered. Running out of time is not reported
  // here: `api` keeps the last reading, and the checks below fail on it.
  for (int i = 0; i < 200; ++i) {
    api = thread_nice_values("pelvaro-http");
    int lowered = 0;
    for (const auto& [tid, nice] : api) lowered += nice == std::min(own + 10, 19) ? 1 : 0;
    if (lowered == 7) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Seven is one event thread and six workers; change it here and in the loop if the pool size
  // changes. The expected value is ten above the starter's, capped at 19, the highest nice value:
  // 0 gives 10 and 12 gives 19.
  ASSERT_EQ(api.size(), 7u);
  for (const auto& [tid, nice] : api) EXPECT_EQ(nice, std::min(own + 10, 19)) << tid;
  // The thread that started the API keeps its own.
  EXPECT_EQ(thread_nice_values("")[std::to_string(::gettid())], own);
}

// The second start asks for the port the first server holds. It must return an empty result, and
// the first server must go on answering.
TEST_F(LocalApiServer, TakenPortGivesNoServer) {
  start();
  auto second = http_api::start_local_http_api(state(), http_api::LocalApiOptions{static_cast<std::uint16_t>(port())});
  EXPECT_FALSE(second);
  EXPECT_EQ(get("/api/v1/health", {}).status, 200);
}

}  // namespace
}  // namespace pelvaro::test
