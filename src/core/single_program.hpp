#pragma once
// One program per database (the desktop program, `serve`): an exclusive lock
// on a file beside the database, "<database>.lock", taken before the writer
// starts and kept until the process ends. A one-shot `pelvaro-cli call`
// takes none: it runs beside the program, as commands do.
#include <expected>
#include <string>

namespace pelvaro::core {

// Takes the lock for this process. The error is the Turkish text for a
// database that another program already runs on. A lock file that cannot be
// made takes nothing and is no error: the database's own opening then tells
// what is wrong with its folder.
[[nodiscard]] std::expected<void, std::string> claim_database_for_this_program(const std::string& db_path);

}  // namespace pelvaro::core
