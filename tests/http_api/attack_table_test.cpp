// Hostile requests written as raw bytes on a socket, so that nothing between
// the test and the server tidies them up (empty values, repeats, missing
// lengths), each with the answer the API owes it.
#include <gtest/gtest.h>

#include "api_fixture.hpp"

namespace pelvaro::test {
namespace {

// Compared byte for byte with the answer, so a change of wording, member order or spacing in the
// server's JSON fails the rows that name it.
const std::string kUnauthorized = R"({"error":"Unauthorized","message":"Geçersiz veya eksik X-Local-Token başlığı."})";
const std::string kForbidden =
    R"({"error":"Forbidden","message":"Geçersiz Host başlığı (DNS Rebinding engellendi)."})";

// Skips the four bytes of the first blank line and keeps later ones as part of the body. An answer
// without a blank line gives an empty string, just as one with an empty body does.
std::string body_of(const std::string& answer) {
  const auto end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// Searches the header block alone, so a body that quotes a header cannot match. `name` must come
// in lower case, because only the answer is lowered. The line break before it and the colon after
// it pin the whole name: "vary" is not found in "x-vary: a".
bool has_header(const std::string& answer, const std::string& name) {
  const std::string head = answer.substr(0, answer.find("\r\n\r\n"));
  std::string lower;
  // std::tolower is undefined for negative values other than EOF, and a plain char above 0x7F may
  // be negative.
  for (char c : head) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("\r\n" + name + ":") != std::string::npos;
}

class AttackTable : public ApiFixture {};

TEST_F(AttackTable, EachRefusedWithItsStatusAndBody) {
  start();
  const std::string t = kApiToken;
  // An empty `body` demands an empty answer body, as the 404 and 405 rows do.
  struct Case {
    std::string name;
    std::string request;  // up to the blank line, without Connection: close
    int status;
    std::string body;     // "*" for any
  };
  // The rows also pin the order of the checks: Host, then token, then path and method. A foreign
  // Host without a token gets 403, not 401; an unknown path gets 404 only with the right token and
  // 401 without. A token header that is present but empty decides the matter, even when a right
  // token follows in another header. The announced body of 99999999999 bytes is never sent, so its
  // 401 has to come from the headers alone.
  const Case cases[] = {
      {"DNS rebinding Host", "GET /api/v1/units HTTP/1.1\r\nHost: evil.example\r\nx-local-token: " + t + "\r\n", 403,
       kForbidden},
      {"rebinding on a health path", "GET /api/v1/health HTTP/1.1\r\nHost: attacker.test:4040\r\n", 403, kForbidden},
      {"empty Host", "GET /api/v1/units HTTP/1.1\r\nHost: \r\nx-local-token: " + t + "\r\n", 403, kForbidden},
      {"Host only a port", "GET /api/v1/units HTTP/1.1\r\nHost: :4040\r\nx-local-token: " + t + "\r\n", 403,
       kForbidden},
      {"percent-escaped Host is not decoded",
       "GET /api/v1/units HTTP/1.1\r\nHost: %6cocalhost\r\nx-local-token: " + t + "\r\n", 403, kForbidden},
      {"no token", "GET /api/v1/units HTTP/1.1\r\nHost: localhost\r\n", 401, kUnauthorized},
      {"wrong x-local-token", "GET /api/v1/units HTTP/1.1\r\nHost: localhost\r\nx-local-token: nope\r\n", 401,
       kUnauthorized},
      {"wrong x-pelvaro-token", "GET /api/v1/units HTTP/1.1\r\nHost: localhost\r\nx-pelvaro-token: nope\r\n", 401,
       kUnauthorized},
      {"wrong bearer", "GET /api/v1/units HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer nope\r\n", 401,
       kUnauthorized},
      {"empty x-local-token before a right one",
       "GET /api/v1/units HTTP/1.1\r\nHost: localhost\r\nx-local-token:\r\nx-pelvaro-token: " + t + "\r\n", 401,
       kUnauthorized},
      {"empty x-local-token with spaces",
       "GET /api/v1/units HTTP/1.1\r\nHost: localhost\r\nx-local-token:   \r\nAuthorization: Bearer " + t + "\r\n", 401,
       kUnauthorized},
      {"empty x-pelvaro-token before a right bearer",
       "GET /api/v1/units HTTP/1.1\r\nHost: localhost\r\nx-pelvaro-token: \r\nAuthorization: Bearer " + t + "\r\n",
       401, kUnauthorized},
      {"empty authorization", "GET /api/v1/units HTTP/1.1\r\nHost: localhost\r\nAuthorization: \r\n", 401,
       kUnauthorized},
      {"bearer without token", "GET /api/v1/units HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer \r\n", 401,
       kUnauthorized},
      {"token with a different case",
       "GET /api/v1/units HTTP/1.1\r\nHost: localhost\r\nx-local-token: TEST-TOKEN-0123456789ABCDEF\r\n", 401,
       kUnauthorized},
      {"unknown path", "GET /api/v1/secrets HTTP/1.1\r\nHost: localhost\r\nx-local-token: " + t + "\r\n", 404, ""},
      {"unknown path without token", "GET /api/v1/secrets HTTP/1.1\r\nHost: localhost\r\n", 401, kUnauthorized},
      {"path traversal", "GET /api/v1/../v1/units HTTP/1.1\r\nHost: localhost\r\nx-local-token: " + t + "\r\n", 404,
       ""},
      {"wrong method", "DELETE /api/v1/units HTTP/1.1\r\nHost: localhost\r\nx-local-token: " + t + "\r\n", 405, ""},
      {"wrong method without token", "PUT /api/v1/units HTTP/1.1\r\nHost: localhost\r\n", 401, kUnauthorized},
      {"duplicate query keys",
       "GET /api/v1/categories?q=a&q=b HTTP/1.1\r\nHost: localhost\r\nx-local-token: " + t + "\r\n", 400, "*"},
      {"body without a length, no token", "POST /api/v1/units HTTP/1.1\r\nHost: localhost\r\n", 401, kUnauthorized},
      {"body without a length, foreign Host", "POST /api/v1/units HTTP/1.1\r\nHost: evil.example\r\n", 403,
       kForbidden},
      {"huge announced body, no token",
       "POST /api/v1/units HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\nContent-Length: "
       "99999999999\r\n",
       401, kUnauthorized},
      {"control byte in a header", "GET /api/v1/units HTTP/1.1\r\nHost: local\x01host\r\n", 400, "*"},
      {"not HTTP", "HELLO\r\n", 400, "*"},
  };
  for (const auto& c : cases) {
    // A row ends after the line break of its last header, so this adds one more header and the
    // blank line that ends the head. "HELLO" thus arrives as a first line followed by a
    // well-formed header.
    const std::string answer = raw_http(port(), c.request + "Connection: close\r\n\r\n");
    EXPECT_EQ(raw_status(answer), c.status) << c.name << "\n" << answer;
    if (c.body != "*") {
      EXPECT_EQ(body_of(answer), c.body) << c.name;
    }
    // Checked on refusals too, since this header would let a browser hand the answer to a page of
    // another origin.
    EXPECT_FALSE(has_header(answer, "access-control-allow-origin")) << c.name;
  }
  // The table asks only for the 400 of this request; here the start of its message is pinned as
  // well, and the rest is left open.
  auto dup = raw_http(port(), "GET /api/v1/categories?q=a&q=b HTTP/1.1\r\nHost: localhost\r\nx-local-token: " + t +
                                  "\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(body_of(dup).starts_with("Failed to deserialize query string: ")) << dup;
}

// A foreign Origin is no ground for refusal: the answer is 200, and the browser keeps it from the
// page because the allowing header is absent.
TEST_F(AttackTable, ForeignOriginGetsNoAllowOriginButRightTokenStillWorks) {
  start();
  const std::string ok = raw_http(port(), "GET /api/v1/units HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: https://evil.test"
                                          "\r\nx-local-token: " + kApiToken + "\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(raw_status(ok), 200) << ok;
  EXPECT_FALSE(has_header(ok, "access-control-allow-origin"));
  EXPECT_TRUE(has_header(ok, "vary"));
  // Browsers send a preflight without the custom token header, so it has to be answered 200
  // without one; the missing allow-origin header is what denies the page.
  const std::string pre = raw_http(port(), "OPTIONS /api/v1/units HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: "
                                           "https://evil.test\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(raw_status(pre), 200);
  EXPECT_FALSE(has_header(pre, "access-control-allow-origin"));
}

TEST_F(AttackTable, KeepAliveServesSeveralRequestsOnOneConnection) {
  start();
  const std::string one = "GET /api/v1/health HTTP/1.1\r\nHost: localhost\r\n\r\n";
  // All three requests go out in one write, and only the last asks for the close, so the first two
  // must leave the connection open. None carries a token, and the ping has no Host line.
  const std::string answer = raw_http(port(), one + one + "GET /api/v1/ping HTTP/1.1\r\nConnection: close\r\n\r\n");
  std::size_t count = 0;
  for (auto at = answer.find("HTTP/1.1 200"); at != std::string::npos; at = answer.find("HTTP/1.1 200", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 3u) << answer;
}

}  // namespace
}  // namespace pelvaro::test
