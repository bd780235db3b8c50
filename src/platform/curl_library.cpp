/*
 * Loads libcurl and fills a table with the addresses of its functions. Defining the macro ahead of
 * the header keeps the plain curl names in this source, so that the member pointers below name the
 * table's fields and not calls through the table.
 */
#define PELVARO_LIBRARY_TABLE
#include "platform/curl_library.hpp"

#include "platform/lazy_library.hpp"

namespace pelvaro::platform {

// The result, table or error text, is made on the first call and stays for the life of the
// process, so references to it remain valid and a failure is not retried.
const std::expected<CurlFunctions, std::string>& curl_library_loaded() {
  static const std::expected<CurlFunctions, std::string> loaded = load_library<CurlFunctions>(
      "libcurl.so.4",
      std::pair{"curl_global_init", &CurlFunctions::curl_global_init},
      std::pair{"curl_easy_init", &CurlFunctions::curl_easy_init},
      std::pair{"curl_easy_cleanup", &CurlFunctions::curl_easy_cleanup},
      std::pair{"curl_easy_reset", &CurlFunctions::curl_easy_reset},
      std::pair{"curl_easy_setopt", &CurlFunctions::curl_easy_setopt},
      std::pair{"curl_easy_getinfo", &CurlFunctions::curl_easy_getinfo},
      std::pair{"curl_easy_perform", &CurlFunctions::curl_easy_perform},
      std::pair{"curl_easy_strerror", &CurlFunctions::curl_easy_strerror},
      std::pair{"curl_slist_append", &CurlFunctions::curl_slist_append},
      std::pair{"curl_slist_free_all", &CurlFunctions::curl_slist_free_all},
      std::pair{"curl_url", &CurlFunctions::curl_url},
      std::pair{"curl_url_cleanup", &CurlFunctions::curl_url_cleanup},
      std::pair{"curl_url_set", &CurlFunctions::curl_url_set},
      std::pair{"curl_url_get", &CurlFunctions::curl_url_get},
      std::pair{"curl_free", &CurlFunctions::curl_free});
  return loaded;
}

}  // namespace pelvaro::platform
