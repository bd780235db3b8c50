#pragma once
// The application handle of the headless host: no windows; every event is
// printed to standard error as "event NAME JSON".
#include <mutex>

#include "core/app_handle.hpp"

namespace pelvaro::core {

class HeadlessApp : public AppHandle {
 public:
  void emit(std::string_view event, std::string payload_json) override;

 private:
  std::mutex mu_;
};

}  // namespace pelvaro::core
