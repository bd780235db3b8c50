#pragma once
// A later start on the same database asks the running program to bring its
// main window forward, without a session bus: through a FIFO beside the
// database's lock file. The running program listens on it; a start that
// finds the database taken writes one byte to it and ends.
#include <expected>
#include <string>

namespace pelvaro::platform {

class RaiseListener {
 public:
  // Makes the FIFO (mode 0600) when missing and opens it for reading without
  // waiting. A path that is there but not a FIFO of this user is refused.
  [[nodiscard]] static std::expected<RaiseListener, std::string> open(const std::string& fifo_path);

  RaiseListener() = default;
  RaiseListener(RaiseListener&& other) noexcept;
  RaiseListener& operator=(RaiseListener&& other) noexcept;
  RaiseListener(const RaiseListener&) = delete;
  RaiseListener& operator=(const RaiseListener&) = delete;
  ~RaiseListener();

  // Readable when a request came in: watch it in the main loop.
  int fd() const { return read_fd_; }
  // Reads every pending request; answers how many there were.
  int drain();

 private:
  void close_all();
  int read_fd_ = -1;
  // Kept open so that the FIFO never reads as closed between two requests.
  int keep_fd_ = -1;
};

// Asks the program listening on `fifo_path` to bring its window forward;
// false when none listens there (or the path is not such a FIFO).
[[nodiscard]] bool ask_running_program_forward(const std::string& fifo_path);

}  // namespace pelvaro::platform
