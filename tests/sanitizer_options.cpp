// The sanitized build's suppression files, for every test program and the
// programs it starts. ctest's environment cannot carry them to the tests it
// discovers (the list of variables is split into separate properties), so the
// test program names them itself: to its own sanitizers through their start-up
// hooks, and to its children through the environment they inherit. A value
// already set from outside is kept.
#include <cstdlib>

#define PELVARO_LSAN_OPTIONS "suppressions=" PELVARO_TESTS_DIR "/lsan.supp:print_suppressions=0"
#define PELVARO_UBSAN_OPTIONS "suppressions=" PELVARO_TESTS_DIR "/ubsan.supp:print_stacktrace=1"

extern "C" const char* __lsan_default_options() { return PELVARO_LSAN_OPTIONS; }
extern "C" const char* __ubsan_default_options() { return PELVARO_UBSAN_OPTIONS; }

namespace {
const bool handed_to_children = [] {
  ::setenv("LSAN_OPTIONS", PELVARO_LSAN_OPTIONS, 0);
  ::setenv("UBSAN_OPTIONS", PELVARO_UBSAN_OPTIONS, 0);
  return true;
}();
}  // namespace
