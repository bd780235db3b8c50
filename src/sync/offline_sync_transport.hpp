#pragma once
// The transport used when no sync address is configured: it accepts batches
// while its switch is on and refuses them while it is off. An accepted batch
// goes nowhere.
#include <atomic>

#include "sync/sync_transport.hpp"

namespace pelvaro::sync {

inline constexpr const char* kOfflineRefusal = "Ağ bağlantısı yok (Çevrimdışı Mod)";

class OfflineSyncTransport final : public SyncTransport {
 public:
  [[nodiscard]] PushResult push_events(std::span<const OutboxEvent> batch) override;
  bool is_online() const override { return online_.load(); }
  void set_online(bool online) override { online_.store(online); }

 private:
  std::atomic<bool> online_{false};
};

}  // namespace pelvaro::sync
