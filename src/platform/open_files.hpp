#pragma once
namespace pelvaro::platform {
// Raises the process's soft limit of open files to its hard limit (8 192
// where the hard limit is unlimited), never lowering it, so that many
// sockets of the local API leave files for the program's own work. Returns
// the soft limit in force afterwards (0 when it could not be read).
int raise_open_file_limit();
}  // namespace pelvaro::platform
