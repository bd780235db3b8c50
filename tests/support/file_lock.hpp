#pragma once
// Whether some process holds a flock on a file, read from /proc/locks, so a
// test can wait for a program to take its lock without taking it itself.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace pelvaro::test {

inline bool flock_held(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  char dev_inode[64];
  std::snprintf(dev_inode, sizeof dev_inode, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    if (line.find(" FLOCK ") != std::string::npos && line.find(dev_inode) != std::string::npos) return true;
  }
  return false;
}

}  // namespace pelvaro::test
