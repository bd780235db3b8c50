#pragma once
// check_app_update: is a newer release published?
#include <expected>
#include <string>

#include "json/types/update_types.hpp"

namespace pelvaro::updater {

[[nodiscard]] std::expected<UpdateCheckResult, std::string> check_app_update();

}  // namespace pelvaro::updater
