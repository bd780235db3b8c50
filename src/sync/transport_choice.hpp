#pragma once
// The transport chosen at start-up: PELVARO_SYNC_URL set (valid UTF-8, not
// blank) gives the HTTP transport with that address unchanged and
// PELVARO_SYNC_TOKEN as its bearer token when set; otherwise the offline
// transport with its switch off. A blank address counts as unset and is
// warned about.
#include <memory>

#include "sync/sync_transport.hpp"

namespace pelvaro::sync {

std::shared_ptr<SyncTransport> sync_transport_from_environment();

}  // namespace pelvaro::sync
