/*
 * Words the Turkish refusals for a command argument that cannot be used.
 */
#include "json/json.hpp"

#include <fmt/format.h>

namespace pelvaro::json {

std::string invalid_args_message(std::string_view key, std::string_view reason) {
  // The reason continues the sentence after "alanında", which is why read_argument passes
  // ReadError::turkish here and not the English reason.
  return fmt::format("Geçersiz argüman: `{}` alanında {}", key, reason);
}

std::string missing_argument_message(std::string_view key, std::string_view command) {
  return fmt::format("Geçersiz argüman: `{}` eksik ({} komutu bu değeri bekliyor)", key, command);
}

std::string bytes_payload_message(std::string_view key, std::string_view command) {
  return fmt::format("Geçersiz argüman: `{}` JSON değeri olarak gönderilmeli ({} komutu ham bayt aldı)", key, command);
}

}  // namespace pelvaro::json
