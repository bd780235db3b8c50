#pragma once
// libcurl, loaded at its first use (see lazy_library.hpp): the programs
// start without it, and a command that needs it loads it then. The sources
// that call it include this header after the library's own; their calls
// then go through the loaded functions under the library's own names. An
// entry point asks `curl_library_loaded()` first and fails with its text.
#include <curl/curl.h>

#include <expected>
#include <string>

namespace pelvaro::platform {

struct CurlFunctions {
  decltype(&::curl_global_init) curl_global_init;
  decltype(&::curl_easy_init) curl_easy_init;
  decltype(&::curl_easy_cleanup) curl_easy_cleanup;
  decltype(&::curl_easy_reset) curl_easy_reset;
  decltype(&::curl_easy_setopt) curl_easy_setopt;
  decltype(&::curl_easy_getinfo) curl_easy_getinfo;
  decltype(&::curl_easy_perform) curl_easy_perform;
  decltype(&::curl_easy_strerror) curl_easy_strerror;
  decltype(&::curl_slist_append) curl_slist_append;
  decltype(&::curl_slist_free_all) curl_slist_free_all;
  decltype(&::curl_url) curl_url;
  decltype(&::curl_url_cleanup) curl_url_cleanup;
  decltype(&::curl_url_set) curl_url_set;
  decltype(&::curl_url_get) curl_url_get;
  decltype(&::curl_free) curl_free;
};

// The loaded functions; the loader's reason when the library cannot be
// loaded. Loaded once, on the first call.
[[nodiscard]] const std::expected<CurlFunctions, std::string>& curl_library_loaded();
// The loaded functions, once curl_library_loaded() has answered them.
[[nodiscard]] inline const CurlFunctions& curl_library() { return *curl_library_loaded(); }

}  // namespace pelvaro::platform

#ifndef PELVARO_LIBRARY_TABLE
#undef curl_global_init
#define curl_global_init (::pelvaro::platform::curl_library().curl_global_init)
#undef curl_easy_init
#define curl_easy_init (::pelvaro::platform::curl_library().curl_easy_init)
#undef curl_easy_cleanup
#define curl_easy_cleanup (::pelvaro::platform::curl_library().curl_easy_cleanup)
#undef curl_easy_reset
#define curl_easy_reset (::pelvaro::platform::curl_library().curl_easy_reset)
#undef curl_easy_setopt
#define curl_easy_setopt (::pelvaro::platform::curl_library().curl_easy_setopt)
#undef curl_easy_getinfo
#define curl_easy_getinfo (::pelvaro::platform::curl_library().curl_easy_getinfo)
#undef curl_easy_perform
#define curl_easy_perform (::pelvaro::platform::curl_library().curl_easy_perform)
#undef curl_easy_strerror
#define curl_easy_strerror (::pelvaro::platform::curl_library().curl_easy_strerror)
#undef curl_slist_append
#define curl_slist_append (::pelvaro::platform::curl_library().curl_slist_append)
#undef curl_slist_free_all
#define curl_slist_free_all (::pelvaro::platform::curl_library().curl_slist_free_all)
#undef curl_url
#define curl_url (::pelvaro::platform::curl_library().curl_url)
#undef curl_url_cleanup
#define curl_url_cleanup (::pelvaro::platform::curl_library().curl_url_cleanup)
#undef curl_url_set
#define curl_url_set (::pelvaro::platform::curl_library().curl_url_set)
#undef curl_url_get
#define curl_url_get (::pelvaro::platform::curl_library().curl_url_get)
#undef curl_free
#define curl_free (::pelvaro::platform::curl_library().curl_free)
#endif
