#include "db/mapped_reads.hpp"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace pelvaro::db {

namespace {

constexpr const char* kVfsName = "pelvaro-mapped";

// The address space kept for one file's map: the map never moves, so a
// read on one thread never meets a remap on another. A file larger than
// this reads its tail with SQLite's own reads.
constexpr std::int64_t kReservedBytes = std::int64_t{64} << 30;

// One map per database file in the process, kept until the process ends.
// Its descriptor is never closed: closing any descriptor of a file drops
// every POSIX lock the process holds on it, SQLite's among them. Keeping it
// open also keeps the file's inode, so the key is never reused.
struct SharedMap {
  int fd = -1;
  const unsigned char* base = nullptr;
  std::atomic<std::int64_t> size{0};  // the file's size when last looked at

  void look_at_size() {
    struct stat st {};
    if (::fstat(fd, &st) == 0) size.store(st.st_size, std::memory_order_release);
  }
};

std::mutex g_maps_mu;
std::map<std::pair<dev_t, ino_t>, SharedMap*>* g_maps = nullptr;  // never freed

SharedMap* known_map(dev_t dev, ino_t ino) {
  if (!g_maps) return nullptr;
  auto it = g_maps->find({dev, ino});
  return it == g_maps->end() ? nullptr : it->second;
}

SharedMap* shared_map_for(const char* path) {
  struct stat st {};
  std::lock_guard lock(g_maps_mu);
  if (::stat(path, &st) == 0) {
    if (SharedMap* known = known_map(st.st_dev, st.st_ino)) return known;
  }
  // The descriptor stays open from here on, whatever comes (see above).
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  if (SharedMap* known = known_map(st.st_dev, st.st_ino)) return known;  // replaced since the stat
  void* base = ::mmap(nullptr, static_cast<std::size_t>(kReservedBytes), PROT_READ, MAP_SHARED, fd, 0);
  auto* shared = new SharedMap();
  shared->fd = fd;
  shared->base = base == MAP_FAILED ? nullptr : static_cast<const unsigned char*>(base);
  shared->size.store(st.st_size, std::memory_order_release);
  if (!g_maps) g_maps = new std::map<std::pair<dev_t, ino_t>, SharedMap*>();
  g_maps->emplace(std::make_pair(st.st_dev, st.st_ino), shared);
  return shared;
}

// A copy from the map that a SIGBUS (the file cut shorter, a failed disk
// read) abandons instead of ending the process.
thread_local sigjmp_buf* t_copy_jump = nullptr;
struct sigaction g_previous_sigbus {};

void on_sigbus(int sig, siginfo_t* info, void* context) {
  if (sigjmp_buf* jump = t_copy_jump) siglongjmp(*jump, 1);
  // Not one of our copies: what was there before us.
  if ((g_previous_sigbus.sa_flags & SA_SIGINFO) != 0 && g_previous_sigbus.sa_sigaction != nullptr) {
    g_previous_sigbus.sa_sigaction(sig, info, context);
    return;
  }
  if (g_previous_sigbus.sa_handler != SIG_DFL && g_previous_sigbus.sa_handler != SIG_IGN) {
    g_previous_sigbus.sa_handler(sig);
    return;
  }
  ::signal(SIGBUS, SIG_DFL);
  ::raise(SIGBUS);
}

bool copy_guarded(void* out, const unsigned char* from, std::size_t n) {
  sigjmp_buf jump;
  if (sigsetjmp(jump, 0) != 0) {
    t_copy_jump = nullptr;
    return false;
  }
  // The fences keep the copy between the two stores: without them the
  // compiler may move the stores past it, or drop the first.
  t_copy_jump = &jump;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(out, from, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_copy_jump = nullptr;
  return true;
}

// Our file: the shared map (null for any file but a main database), and
// SQLite's own file object after it.
struct MappedFile {
  sqlite3_file base;
  SharedMap* map;
};

constexpr std::size_t kOwnOffset = (sizeof(MappedFile) + 15) & ~std::size_t{15};

sqlite3_file* own(sqlite3_file* f) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + kOwnOffset); }
SharedMap* map_of(sqlite3_file* f) { return reinterpret_cast<MappedFile*>(f)->map; }

int x_read(sqlite3_file* f, void* out, int n, sqlite3_int64 offset) {
  SharedMap* map = map_of(f);
  const std::int64_t end = offset + n;
  const bool mappable = map && map->base && offset >= 0 && n > 0 && end <= kReservedBytes;
  if (mappable) {
    if (end <= map->size.load(std::memory_order_acquire)) {
      if (copy_guarded(out, map->base + offset, static_cast<std::size_t>(n))) return SQLITE_OK;
      // The file is shorter than it was: SQLite's own read says what is there.
      map->look_at_size();
      return own(f)->pMethods->xRead(own(f), out, n, offset);
    }
  }
  const int rc = own(f)->pMethods->xRead(own(f), out, n, offset);
  // A read past what the map knew of, which the file had: it has grown.
  // (The tail past the reserved space is always read so, without a look.)
  if (rc == SQLITE_OK && mappable) map->look_at_size();
  return rc;
}

int x_close(sqlite3_file* f) {
  const int rc = own(f)->pMethods->xClose(own(f));
  f->pMethods = nullptr;
  return rc;
}
int x_write(sqlite3_file* f, const void* data, int n, sqlite3_int64 offset) {
  return own(f)->pMethods->xWrite(own(f), data, n, offset);
}
int x_truncate(sqlite3_file* f, sqlite3_int64 size) {
  const int rc = own(f)->pMethods->xTruncate(own(f), size);
  if (SharedMap* map = map_of(f)) map->look_at_size();
  return rc;
}
int x_sync(sqlite3_file* f, int flags) { return own(f)->pMethods->xSync(own(f), flags); }
int x_file_size(sqlite3_file* f, sqlite3_int64* size) { return own(f)->pMethods->xFileSize(own(f), size); }
int x_lock(sqlite3_file* f, int level) { return own(f)->pMethods->xLock(own(f), level); }
int x_unlock(sqlite3_file* f, int level) { return own(f)->pMethods->xUnlock(own(f), level); }
int x_check_reserved_lock(sqlite3_file* f, int* out) { return own(f)->pMethods->xCheckReservedLock(own(f), out); }
int x_file_control(sqlite3_file* f, int op, void* arg) { return own(f)->pMethods->xFileControl(own(f), op, arg); }
int x_sector_size(sqlite3_file* f) { return own(f)->pMethods->xSectorSize(own(f)); }
int x_device_characteristics(sqlite3_file* f) { return own(f)->pMethods->xDeviceCharacteristics(own(f)); }
int x_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  if (own(f)->pMethods->iVersion < 2) return SQLITE_IOERR_SHMMAP;
  return own(f)->pMethods->xShmMap(own(f), region, size, extend, out);
}
int x_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  if (own(f)->pMethods->iVersion < 2) return SQLITE_IOERR_SHMLOCK;
  return own(f)->pMethods->xShmLock(own(f), offset, n, flags);
}
void x_shm_barrier(sqlite3_file* f) {
  if (own(f)->pMethods->iVersion >= 2) own(f)->pMethods->xShmBarrier(own(f));
}
int x_shm_unmap(sqlite3_file* f, int remove) {
  if (own(f)->pMethods->iVersion < 2) return SQLITE_OK;
  return own(f)->pMethods->xShmUnmap(own(f), remove);
}
int x_fetch(sqlite3_file* f, sqlite3_int64 offset, int n, void** out) {
  if (own(f)->pMethods->iVersion < 3) {
    *out = nullptr;
    return SQLITE_OK;
  }
  return own(f)->pMethods->xFetch(own(f), offset, n, out);
}
int x_unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
  if (own(f)->pMethods->iVersion < 3) return SQLITE_OK;
  return own(f)->pMethods->xUnfetch(own(f), offset, page);
}

const sqlite3_io_methods kMethods = {
    3,           x_close,     x_read,      x_write,          x_truncate,    x_sync,
    x_file_size, x_lock,      x_unlock,    x_check_reserved_lock, x_file_control, x_sector_size,
    x_device_characteristics, x_shm_map,   x_shm_lock,       x_shm_barrier, x_shm_unmap,
    x_fetch,     x_unfetch,
};

int x_open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* out_flags) {
  auto* file = reinterpret_cast<MappedFile*>(f);
  file->base.pMethods = nullptr;
  file->map = nullptr;
  auto* underlying = static_cast<sqlite3_vfs*>(vfs->pAppData);
  const int rc = underlying->xOpen(underlying, name, own(f), flags, out_flags);
  if (rc != SQLITE_OK) return rc;  // SQLite's own file is closed already
  if ((flags & SQLITE_OPEN_MAIN_DB) != 0 && name != nullptr) file->map = shared_map_for(name);
  file->base.pMethods = &kMethods;
  return SQLITE_OK;
}

}  // namespace

const char* mapped_reads_vfs() {
  static const char* const name = []() -> const char* {
    sqlite3_vfs* underlying = sqlite3_vfs_find(nullptr);
    if (!underlying) return nullptr;
    struct sigaction action {};
    action.sa_sigaction = on_sigbus;
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGBUS, &action, &g_previous_sigbus) != 0) return nullptr;
    static sqlite3_vfs vfs = *underlying;
    vfs.zName = kVfsName;
    vfs.szOsFile = static_cast<int>(kOwnOffset) + underlying->szOsFile;
    vfs.pAppData = underlying;
    vfs.xOpen = x_open;
    vfs.pNext = nullptr;
    if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) return nullptr;
    return kVfsName;
  }();
  return name;
}

}  // namespace pelvaro::db
