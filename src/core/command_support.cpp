#include "core/command.hpp"

namespace pelvaro::core::detail {

std::string missing_state(std::string_view param, std::string_view command) {
  return fmt::format("paylaşılan durum hazır değil: `{}` parametresi, `{}` komutu", param, command);
}

}  // namespace pelvaro::core::detail
