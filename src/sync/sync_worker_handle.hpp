#pragma once
// What commands taking the `worker` handle receive from the sync worker.
#include <memory>

namespace pelvaro::sync {

struct SyncWorkerHandle;

}  // namespace pelvaro::sync
