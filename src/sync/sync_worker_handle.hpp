#pragma once
// What commands taking the `worker` handle receive from the sync worker: the
// sending side of the manual-trigger channel, the one shared transport and
// what the worker last met at the endpoint.
#include <memory>

namespace pelvaro::sync {

class TriggerChannel;
class SyncTransport;
class PushStatus;

struct SyncWorkerHandle {
  std::shared_ptr<TriggerChannel> trigger_sender;
  std::shared_ptr<SyncTransport> transport;
  std::shared_ptr<PushStatus> status;
};

}  // namespace pelvaro::sync
