#pragma once
// A migrated database with the local API serving it on a free loopback port,
// and plain HTTP helpers that talk to it.
#include <httplib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "http_api/local_api_config.hpp"
#include "http_api/local_http_api.hpp"
#include "platform/data_dir.hpp"
#include "platform/text.hpp"
#include "support/api_health.hpp"
#include "support/child_process.hpp"
#include "support/db_fixture.hpp"

namespace pelvaro::test {

inline const std::string kApiToken = "test-token-0123456789abcdef";

struct ApiAnswer {
  int status = 0;
  std::string body;
  std::string content_type;
};

class ApiFixture : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    ::unsetenv("PELVARO_LOCAL_API_TOKEN");
    exec("INSERT OR REPLACE INTO _system_meta (key, value, updated_at) VALUES ('local_api_token', '" + kApiToken +
         "', 0)");
  }
  void TearDown() override {
    if (api_) api_->stop();
    api_.reset();
    ::unsetenv("PELVARO_LOCAL_API_TOKEN");
    DbFixture::TearDown();
  }

  void start(http_api::ApiReadOptions reads = {}) {
    api_ = http_api::start_local_http_api(state(), http_api::LocalApiOptions{std::uint16_t{0}, dir_.path(), reads, path_});
    ASSERT_TRUE(api_);
  }
  int port() const { return api_->bound_port(); }
  // `pelvaro-cli serve` on this database, its API on `port` with the test
  // token, once it answers its health route (null when it did not in 20 s).
  std::unique_ptr<ChildProcess> serve_api_process(int port) {
    auto env = current_environment();
    env["PELVARO_HTTP_PORT"] = std::to_string(port);
    env["PELVARO_LOCAL_API_TOKEN"] = kApiToken;
    env["PELVARO_LOG"] = "off";
    auto serve = std::make_unique<ChildProcess>(std::vector<std::string>{PELVARO_CLI_PATH, "--db", path_, "serve"},
                                                env, dir_.path().string(), "serve");
    if (!wait_for_api_health(static_cast<std::uint16_t>(port), std::chrono::seconds(20))) {
      ADD_FAILURE() << "serve did not answer its health route: " << serve->err();
      return nullptr;
    }
    return serve;
  }
  // The database's token file beside it.
  std::filesystem::path token_path() const { return http_api::token_file_path(dir_.path(), path_); }
  // The token in the database's token file, trimmed.
  std::string token_file() const {
    auto text = platform::read_small_file(token_path());
    return text ? platform::trim(*text) : std::string("<no file>");
  }

  ApiAnswer get(const std::string& path, httplib::Headers headers = {{"x-local-token", kApiToken}}) {
    return send("GET", path, std::move(headers), {}, {});
  }

  ApiAnswer send(const std::string& method, const std::string& path, httplib::Headers headers, std::string body,
                 std::string content_type) {
    if (!api_) start();
    httplib::Client client("127.0.0.1", port());
    client.set_url_encode(false);  // paths are sent exactly as written
    auto r = [&]() -> httplib::Result {
      if (method == "POST") return client.Post(path.c_str(), headers, body, content_type.c_str());
      if (method == "DELETE") return client.Delete(path.c_str(), headers);
      if (method == "OPTIONS") return client.Options(path.c_str(), headers);
      if (method == "HEAD") return client.Head(path.c_str(), headers);
      return client.Get(path.c_str(), headers);
    }();
    EXPECT_TRUE(r) << method << " " << path;
    if (!r) return {};
    last_headers_ = r->headers;
    return {r->status, r->body, r->get_header_value("Content-Type")};
  }

  httplib::Headers last_headers_;
  std::unique_ptr<http_api::LocalHttpApi> api_;
};

// SQL for `n` active products named with Turkish letters ("Çocuk Gömleği
// ..."), each with a stock row in one of three warehouses.
std::string api_catalog_sql(int n);

// Sends raw bytes and returns the whole answer (the connection is closed by
// the request's "Connection: close").
std::string raw_http(int port, const std::string& request);
// Status code of a raw answer.
int raw_status(const std::string& answer);

// A loopback connection whose reads give up after `timeout`; -1 when none.
int raw_connect(int port, std::chrono::milliseconds timeout);
struct RawAnswer {
  std::string bytes;
  bool closed = false;  // the server closed the connection (not the time-out)
};
// Sends the bytes (as far as the server takes them), then reads until the
// server closes or the time-out passes.
RawAnswer raw_exchange(int port, const std::string& request,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

}  // namespace pelvaro::test
