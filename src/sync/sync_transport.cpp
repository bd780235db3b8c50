#include "sync/sync_transport.hpp"

namespace pelvaro::sync {

std::string push_body(std::span<const OutboxEvent> batch) {
  json::Writer w;
  w.begin_array();
  for (const auto& event : batch) w.value(event);
  w.end_array();
  return std::move(w).take();
}

std::size_t events_within(std::span<const OutboxEvent> events, std::size_t max_bytes) {
  // The body written as push_body writes it, one event after another, until
  // the next would make it too long.
  json::Writer w;
  w.begin_array();
  std::size_t n = 0;
  for (const auto& event : events) {
    w.value(event);
    if (n > 0 && w.size() + 1 > max_bytes) break;  // + 1: the closing bracket
    ++n;
  }
  return n;
}

bool is_permanent_refusal(long status) {
  switch (status) {
    case 400: case 409: case 410: case 413: case 422: return true;
    default: return false;
  }
}

std::string_view endpoint_refusal_reason(long status) {
  switch (status) {
    case 401: case 403: return "Bulut oturumu yenilenmeli";
    case 404: return "Bulut adresi bulunamadı";
    default: return {};
  }
}

PushFailureKind failure_kind_of(long status) {
  if (is_permanent_refusal(status)) return PushFailureKind::Refused;
  if (!endpoint_refusal_reason(status).empty()) return PushFailureKind::Endpoint;
  return PushFailureKind::Transient;
}

}  // namespace pelvaro::sync
