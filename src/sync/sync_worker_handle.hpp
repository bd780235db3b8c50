#pragma once
// What commands taking the `worker` handle receive from the sync worker: the
// sending side of the manual-trigger channel and the one shared transport.
#include <memory>

namespace pelvaro::sync {

class TriggerChannel;
class SyncTransport;

struct SyncWorkerHandle {
  std::shared_ptr<TriggerChannel> trigger_sender;
  std::shared_ptr<SyncTransport> transport;
};

}  // namespace pelvaro::sync
