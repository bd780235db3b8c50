/* LD_PRELOAD recorder for the power-loss test: every write, sync, truncation
 * and removal of one SQLite database file and of its -wal and -shm files,
 * appended to a log in the order the process made them.
 *
 *   PELVARO_IOLOG     the log file (appended to)
 *   PELVARO_IOLOG_DB  the database file's absolute path, as the program opens it
 *
 * A record is a fixed header followed, for a write, by the bytes written. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

/* These values go into the log as raw bytes, so a change to one breaks the reading of logs and the
   replay built on them. */
enum { OP_WRITE = 1, OP_SYNC = 2, OP_TRUNCATE = 3, OP_UNLINK = 4 };
enum { KIND_DB = 0, KIND_WAL = 1, KIND_SHM = 2 };

/* Written to the log byte for byte. The fields sum to 24 bytes with the 64-bit ones on 8-byte
   boundaries, so the struct has no hidden padding. */
struct record {
  uint32_t magic; /* "PLR1" */
  uint8_t op;
  uint8_t kind;
  uint16_t pad;
  int64_t offset; /* write: file offset; truncate: new size */
  int64_t length; /* write: number of bytes that follow */
};

#define MAX_FD 65536
/* Storing kind + 1 lets the zeroed static array mean "nothing tracked": a -wal descriptor holds 2
   and tracked() gives back 1, an unused slot gives -1. */
static signed char fd_kind[MAX_FD]; /* kind + 1, 0 for an untracked descriptor */
static pthread_mutex_t mu = PTHREAD_MUTEX_INITIALIZER;
static int log_fd = -1;

/* RTLD_NEXT finds the next definition after this library's, so a wrapper reaches libc instead of
   calling itself. The pointer is looked up once per function and kept in a static. */
#define REAL(name, type)                  \
  static __typeof__(&name) real_##name; \
  if (!real_##name) real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

/* Paths are compared as text, so a relative spelling of the same file is not tracked. With the
   database at /t/a.db, /t/a.db-wal gives KIND_WAL and /t/a.db-journal gives -1. */
static int kind_of(const char* path) {
  const char* db = getenv("PELVARO_IOLOG_DB");
  if (!db || !path) return -1;
  size_t n = strlen(db);
  if (strncmp(path, db, n) != 0) return -1;
  if (path[n] == '\0') return KIND_DB;
  if (strcmp(path + n, "-wal") == 0) return KIND_WAL;
  if (strcmp(path + n, "-shm") == 0) return KIND_SHM;
  return -1;
}

static int tracked(int fd) { return fd >= 0 && fd < MAX_FD ? fd_kind[fd] - 1 : -1; }

static void put_all(const void* data, size_t n) {
  /* Uses the real write because the wrapper locks mu for a tracked descriptor, and the caller
     already holds it. */
  REAL(write, ssize_t (*)(int, const void*, size_t));
  const char* p = data;
  while (n > 0) {
    ssize_t w = real_write(log_fd, p, n);
    if (w <= 0) return;
    p += w;
    n -= (size_t)w;
  }
}

/* Called with mu held. */
static void log_op(int op, int kind, int64_t offset, const void* data, int64_t length) {
  if (log_fd < 0) {
    REAL(open, int (*)(const char*, int, ...));
    const char* path = getenv("PELVARO_IOLOG");
    if (!path) return;
    /* Opened at the first tracked step. O_APPEND puts each write at the log's current end, so the
       test can append its acknowledgements to the same file in between. */
    log_fd = real_open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (log_fd < 0) return;
  }
  struct record r = {0x31524c50u, (uint8_t)op, (uint8_t)kind, 0, offset, op == OP_WRITE ? length : 0};
  put_all(&r, sizeof r);
  if (op == OP_WRITE && length > 0) put_all(data, (size_t)length);
}

static int note_open(int fd, const char* path) {
  /* An untracked path stores 0, which also clears a kind left by an earlier use of the same
     number. */
  if (fd >= 0 && fd < MAX_FD) fd_kind[fd] = (signed char)(kind_of(path) + 1);
  return fd;
}

static mode_t mode_arg(int flags, va_list ap) {
  /* O_TMPFILE shares bits with O_DIRECTORY, so the whole mask is compared; a plain directory open
     passes no mode to read. */
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(ap, int) : 0;
}

int open(const char* path, int flags, ...) {
  REAL(open, int (*)(const char*, int, ...));
  va_list ap;
  va_start(ap, flags);
  mode_t mode = mode_arg(flags, ap);
  va_end(ap);
  return note_open(real_open(path, flags, mode), path);
}

int open64(const char* path, int flags, ...) {
  REAL(open64, int (*)(const char*, int, ...));
  va_list ap;
  va_start(ap, flags);
  mode_t mode = mode_arg(flags, ap);
  va_end(ap);
  return note_open(real_open64(path, flags, mode), path);
}

int close(int fd) {
  REAL(close, int (*)(int));
  /* Cleared before the real close: once that returns, another thread may be given the same number,
     and a later clear would wipe its kind. */
  if (fd >= 0 && fd < MAX_FD) fd_kind[fd] = 0;
  return real_close(fd);
}

static ssize_t recorded_pwrite(int fd, const void* buf, size_t n, off_t off, int kind,
                               ssize_t (*real)(int, const void*, size_t, off_t)) {
  /* Holding mu over both the call and its record keeps the log in the order the file changed. */
  pthread_mutex_lock(&mu);
  ssize_t w = real(fd, buf, n, off);
  /* Logs what was written, not what was asked: 512 of 4096 bytes gives a 512-byte record. */
  if (w > 0) log_op(OP_WRITE, kind, off, buf, w);
  pthread_mutex_unlock(&mu);
  return w;
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
  REAL(pwrite, ssize_t (*)(int, const void*, size_t, off_t));
  int kind = tracked(fd);
  if (kind < 0) return real_pwrite(fd, buf, n, off);
  return recorded_pwrite(fd, buf, n, off, kind, real_pwrite);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t off) {
  REAL(pwrite64, ssize_t (*)(int, const void*, size_t, off_t));
  int kind = tracked(fd);
  if (kind < 0) return real_pwrite64(fd, buf, n, off);
  return recorded_pwrite(fd, buf, n, off, kind, real_pwrite64);
}

ssize_t write(int fd, const void* buf, size_t n) {
  REAL(write, ssize_t (*)(int, const void*, size_t));
  int kind = tracked(fd);
  if (kind < 0) return real_write(fd, buf, n);
  pthread_mutex_lock(&mu);
  /* Taken before the write, which moves the position on by w. */
  off_t off = lseek(fd, 0, SEEK_CUR);
  ssize_t w = real_write(fd, buf, n);
  if (w > 0) log_op(OP_WRITE, kind, off, buf, w);
  pthread_mutex_unlock(&mu);
  return w;
}

static int recorded_sync(int fd, int (*real)(int)) {
  int kind = tracked(fd);
  if (kind < 0) return real(fd);
  pthread_mutex_lock(&mu);
  int r = real(fd);
  /* A failed sync leaves no record, as the replayer takes each one as proof that the file's
     earlier writes are durable. */
  if (r == 0) log_op(OP_SYNC, kind, 0, NULL, 0);
  pthread_mutex_unlock(&mu);
  return r;
}

int fsync(int fd) {
  REAL(fsync, int (*)(int));
  return recorded_sync(fd, real_fsync);
}

int fdatasync(int fd) {
  REAL(fdatasync, int (*)(int));
  return recorded_sync(fd, real_fdatasync);
}

static int recorded_truncate(int fd, off_t size, int (*real)(int, off_t)) {
  int kind = tracked(fd);
  if (kind < 0) return real(fd, size);
  pthread_mutex_lock(&mu);
  int r = real(fd, size);
  if (r == 0) log_op(OP_TRUNCATE, kind, size, NULL, 0);
  pthread_mutex_unlock(&mu);
  return r;
}

int ftruncate(int fd, off_t size) {
  REAL(ftruncate, int (*)(int, off_t));
  return recorded_truncate(fd, size, real_ftruncate);
}

int ftruncate64(int fd, off_t size) {
  REAL(ftruncate64, int (*)(int, off_t));
  return recorded_truncate(fd, size, real_ftruncate64);
}

int unlink(const char* path) {
  REAL(unlink, int (*)(const char*));
  int kind = kind_of(path);
  if (kind < 0) return real_unlink(path);
  pthread_mutex_lock(&mu);
  int r = real_unlink(path);
  if (r == 0) log_op(OP_UNLINK, kind, 0, NULL, 0);
  pthread_mutex_unlock(&mu);
  return r;
}
