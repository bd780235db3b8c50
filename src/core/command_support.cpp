#include "core/command.hpp"

namespace pelvaro::core::detail {

std::string arg_error(std::string_view key, std::string_view command, std::string_view detail) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, detail);
}

std::string missing_state(std::string_view param, std::string_view command) {
  return fmt::format("paylaşılan durum hazır değil: `{}` parametresi, `{}` komutu", param, command);
}

}  // namespace pelvaro::core::detail

namespace pelvaro::core::detail {

const json::Value* find_member(const json::Value& object, std::string_view key) { return object.find(key); }

bool is_null(const json::Value& value) { return value.is_null(); }

}  // namespace pelvaro::core::detail
