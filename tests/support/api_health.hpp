#pragma once
// Waits for a local API started in another process to answer its health
// route on a loopback port.
#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace pelvaro::test {

// True once GET /api/v1/health answers 200, false when `limit` passed first.
inline bool wait_for_api_health(std::uint16_t port, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (true) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(0, 100'000);
    auto r = client.Get("/api/v1/health");
    if (r && r->status == 200) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace pelvaro::test
