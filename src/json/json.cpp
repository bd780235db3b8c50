#include "json/json.hpp"

#include <fmt/format.h>

namespace pelvaro::json {

std::string invalid_args_message(std::string_view key, std::string_view command, std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

}  // namespace pelvaro::json
