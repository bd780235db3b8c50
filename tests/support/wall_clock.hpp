#pragma once
// A command run with the wall clock set to another time by libfaketime.
//
// The library is preloaded into the command itself rather than through the
// faketime program, which runs the command as its child: stopping a server
// started that way would stop only faketime and leave the server running on
// its database. Only the wall clock is faked: under a faked monotonic clock a
// timed wait on the steady clock that runs out is never woken (its deadline is
// read in fake time and waited for in real time), so a process whose threads
// wait with a timeout would hang.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace pelvaro::test {

// The preloaded library, under the platform's multiarch folder.
inline const std::string& faketime_library() {
  static const std::string found = [] {
    std::error_code ec;
    for (const auto& arch : std::filesystem::directory_iterator("/usr/lib", ec)) {
      const auto lib = arch.path() / "faketime" / "libfaketime.so.1";
      if (std::filesystem::exists(lib, ec)) return lib.string();
    }
    return std::string("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1");
  }();
  return found;
}

// `argv` run from `when` on: a local time of the command's zone
// ("2026-01-31 23:59:30") or seconds since the epoch ("@1769893140"). The
// clock runs on from there.
inline std::vector<std::string> at_wall_clock(const std::string& when, const std::vector<std::string>& argv) {
  std::vector<std::string> out = {"/usr/bin/env", "LD_PRELOAD=" + faketime_library(),
                                  "FAKETIME_DONT_FAKE_MONOTONIC=1"};
  const bool epoch = when.size() > 1 && when[0] == '@' &&
                     std::all_of(when.begin() + 1, when.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (epoch) {
    out.push_back("FAKETIME=" + when);
    out.push_back("FAKETIME_FMT=%s");
  } else {
    out.push_back("FAKETIME=@" + when);
  }
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
}

}  // namespace pelvaro::test
