// Whether this test build is the sanitized one (make SAN=1). Its code runs
// several times slower, so the few tests that bound how long an answer takes
// allow that much more there; the plain build keeps its bounds.
#pragma once

namespace pelvaro::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

inline constexpr int kSlowBuildFactor = kSanitizedBuild ? 3 : 1;

}  // namespace pelvaro::test
