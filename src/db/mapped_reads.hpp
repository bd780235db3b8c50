#pragma once
// A VFS over SQLite's own that reads the database file through a shared
// memory map of it instead of one pread per page.
//
// SQLite empties a connection's whole page cache whenever another
// connection has written, so the first read after a sale reads every page
// it needs again. Through the map those pages come from memory already
// mapped, without a system call each. The map is the kernel's page cache of
// the file itself: it always shows what every process has written to the
// file, so nothing is kept here that could go stale. The writes, the WAL
// and the shared-memory index go to SQLite's own VFS unchanged.
//
// A page is copied from the map only inside the size the file had when it
// was mapped; a read past it falls back to SQLite's own read and then maps
// the grown file. A file cut shorter under the map (by another program, or
// a disk that fails the read) would raise SIGBUS on the copy: that copy is
// abandoned and the read goes to SQLite's own, which reports the error.
namespace pelvaro::db {

// The VFS's name for sqlite3_open_v2, registered on the first call; null
// when it could not be registered (SQLite's own VFS is used then).
const char* mapped_reads_vfs();

}  // namespace pelvaro::db
