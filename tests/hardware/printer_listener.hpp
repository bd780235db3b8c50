#pragma once
// A stand-in network printer on 127.0.0.1 for the printing tests: it takes
// one connection and keeps every byte until the sender closes, or it takes
// the connection and never reads, or it never accepts at all.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pelvaro::test {

class PrinterListener {
 public:
  enum class Mode {
    Collect,     // accept one connection, read to its end
    NeverRead,   // accept one connection, read nothing
    NeverAccept  // full accept queue: a new connection never completes
  };

  explicit PrinterListener(Mode mode = Mode::Collect);
  ~PrinterListener();
  PrinterListener(const PrinterListener&) = delete;
  PrinterListener& operator=(const PrinterListener&) = delete;

  std::uint16_t port() const { return port_; }
  // The bytes of the first connection once it has ended; none if it has not
  // ended within the wait.
  std::optional<std::string> received(std::chrono::seconds wait = std::chrono::seconds(30));

 private:
  void run();

  Mode mode_;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::vector<int> fillers_;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::string data_;
  bool ended_ = false;
};

}  // namespace pelvaro::test
