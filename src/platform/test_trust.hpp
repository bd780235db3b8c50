#pragma once
// The one place where a test build may point our HTTPS clients at a local
// server: the outbound HTTP client (http_client.hpp) calls apply_test_trust
// on its handle before each transfer of an HTTPS-only request. Only a test, from code, can set the override (a
// certificate authority file and host mappings to loopback); a release build
// compiles no such setting and reads no environment switch, so the call
// changes nothing there.
#include <curl/curl.h>

#include <string>
#include <vector>

namespace pelvaro::platform {

void apply_test_trust(CURL* handle);

#if PELVARO_TEST_HOOKS
namespace test_hooks {

struct TestTrust {
  std::string ca_file;                  // PEM file trusted instead of the system store
  std::vector<std::string> resolve;     // CURLOPT_RESOLVE lines, "host:port:127.0.0.1"
  std::vector<std::string> connect_to;  // CURLOPT_CONNECT_TO lines, "::127.0.0.1:port" maps every host
};

// Takes effect for transfers set up after the call. The mappings must name
// loopback addresses only; set_test_trust aborts the test program otherwise.
void set_test_trust(TestTrust trust);
void clear_test_trust();

}  // namespace test_hooks
#endif

}  // namespace pelvaro::platform
