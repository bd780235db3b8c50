#include "json/json.hpp"

#include <fmt/format.h>

namespace pelvaro::json {

std::string invalid_args_message(std::string_view key, std::string_view command, std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

std::string bytes_payload_message(std::string_view key, std::string_view command) {
  return invalid_args_message(
      key, command,
      fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", command, key));
}

}  // namespace pelvaro::json
