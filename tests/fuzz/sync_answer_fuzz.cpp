// libFuzzer target for the cloud's answers to a sync push: the input is sent
// back, as raw bytes, by a loopback peer to the real HTTP sync transport
// (libcurl and our reading of status and body), for crashes and sanitizer
// reports.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "loopback.hpp"
#include "sync/http_sync_transport.hpp"

using namespace pelvaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::Listener listener;
  const std::string answer(reinterpret_cast<const char*>(data), size);
  std::thread peer([&] {
    const int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    (void)fuzz::read_some(fd, 50);
    fuzz::send_all(fd, answer);
    ::close(fd);
  });
  sync::HttpSyncTransport transport("http://127.0.0.1:" + std::to_string(listener.port) + "/api/v1/sync/push",
                                    std::string("fuzz-token"), std::chrono::milliseconds(3000));
  OutboxEvent e;
  e.event_id = "evt_fuzz";
  e.idempotency_key = "SALE:R-1";
  e.aggregate_type = "SALE";
  e.aggregate_id = "S-1";
  e.payload = "{}";
  e.status = "PENDING";
  std::vector<OutboxEvent> batch{e};
  const auto result = transport.push_events(batch);
  peer.join();
  (void)result;
  return 0;
}
