#pragma once
// What stands in the way of opening the database file, told in words: a
// folder of its path that cannot be entered or written, a read-only file, a
// -wal or -shm file that cannot be written, a full disk, the file-size limit
// of the process. And the mode of the files SQLite makes beside the database.
#include <sqlite3.h>

#include <optional>
#include <string>

#include "db/error.hpp"

namespace pelvaro::db {

// The first folder of the path to `dir` that is not a folder or cannot be
// entered, as a start-up text; none when every existing folder can be
// entered (missing ones are still to be created).
[[nodiscard]] std::optional<std::string> folder_access_problem(const std::string& dir);

// A -wal or -shm file beside the database that this user cannot write (one
// left by another user): every write would fail, so start-up stops on it.
[[nodiscard]] std::optional<std::string> side_file_problem(const std::string& path);

// The start-up failure `error` of the database at `path` explained: an Io
// error with a Turkish text that says what is wrong and what to do, or
// `error` unchanged when nothing on the disk explains it.
[[nodiscard]] DbError explain_open_failure(const std::string& path, DbError error);

// A write the running program's connection refused as read-only
// (SQLITE_READONLY), told in words with what to do: the file, a -wal or -shm
// file, or the folder that cannot be written. `file` is the database file's
// name as the connection has it. Other errors unchanged.
[[nodiscard]] DbError explain_refused_write(const std::string& file, DbError error);

// The error SQLite reported on the connection `db`, with a write refused
// as read-only told in words (explain_refused_write). Every failing call of
// a connection or statement is answered through here.
[[nodiscard]] DbError sqlite_failure(sqlite3* db, std::string message, int code);

// SQLite gives the -wal, -shm and -journal files the mode of the database
// file, so a read while the file was read-only leaves them read-only, and
// the writer cannot use them once the file is writable again. Those of this
// process's user get the owner's read and write bits back.
void make_side_files_owner_writable(const std::string& path);

// Whether this process may write the database file now (the file's mode,
// a read-only mount, the immutable attribute): what the next write meets,
// since the writer opens the file afresh once it is writable again.
[[nodiscard]] bool database_file_writable(const std::string& file);

// The start-up stop line's reason: the explained text itself, other errors
// in their diagnostic form.
[[nodiscard]] std::string start_failure_reason(const DbError& error);

}  // namespace pelvaro::db
