/*
 * Places the lock next to the database's absolute path and separates two failures: a lock held
 * elsewhere stops the start with an error text, while other trouble with the lock file is logged
 * and lets the start go on.
 */
#include "core/single_program.hpp"

#include <fmt/format.h>

#include <filesystem>

#include "db/database.hpp"
#include "platform/instance_lock.hpp"
#include "platform/log.hpp"

namespace pelvaro::core {

std::expected<void, std::string> claim_database_for_this_program(const std::string& db_path) {
  if (db::is_memory_path(db_path)) return {};
  // For a bare name such as pos.db, parent_path would be empty; the absolute path gives
  // create_directories a real folder.
  const std::filesystem::path file = std::filesystem::absolute(db_path);
  std::error_code ec;
  // The error code is not read, because the lock attempt below decides the outcome.
  std::filesystem::create_directories(file.parent_path(), ec);
  auto lock = platform::InstanceLock::take(file.string() + ".lock");
  if (!lock) {
    if (lock.error().held_elsewhere) {
      return std::unexpected(fmt::format(
          "Pelvaro POS bu veritabanıyla zaten çalışıyor: {}. Açık olan kasa penceresini kullanın; ikinci bir kopya "
          "başlatılmadı.",
          file.string()));
    }
    platform::logger("pelvaro_pos")->warn("veritabanı kilit dosyası açılamadı: {}", lock.error().text);
    return {};
  }
  // Held until the process ends; the system drops it then, however it ends.
  static platform::InstanceLock held;
  held = std::move(*lock);
  return {};
}

}  // namespace pelvaro::core
