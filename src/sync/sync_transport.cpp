#include "sync/sync_transport.hpp"

namespace pelvaro::sync {

std::string push_body(std::span<const OutboxEvent> batch) {
  json::Writer w;
  w.begin_array();
  for (const auto& event : batch) w.value(event);
  w.end_array();
  return std::move(w).take();
}

}  // namespace pelvaro::sync
