#pragma once
// A private CUPS scheduler for the printing tests: its own configuration,
// spool and log folders in a temporary folder, listening on 127.0.0.1 on a
// free port, with raw queues whose device is a socket on this machine.
// libcups is pointed at it through CUPS_SERVER while it runs.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "support/temp_dir.hpp"

namespace pelvaro::test {

class PrivateCupsServer {
 public:
  // queue name -> port of the socket:// device on 127.0.0.1.
  explicit PrivateCupsServer(const std::map<std::string, std::uint16_t>& queues);
  ~PrivateCupsServer();
  PrivateCupsServer(const PrivateCupsServer&) = delete;
  PrivateCupsServer& operator=(const PrivateCupsServer&) = delete;

  // Empty when the scheduler runs; otherwise why it could not be started.
  const std::string& failure() const { return failure_; }
  std::uint16_t port() const { return port_; }
  // The scheduler's error log, for failure messages.
  std::string log() const;

 private:
  void start(const std::map<std::string, std::uint16_t>& queues);

  std::unique_ptr<TempDir> dir_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
  std::string failure_;
};

}  // namespace pelvaro::test
