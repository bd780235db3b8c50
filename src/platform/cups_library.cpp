/*
 * Loads the CUPS client library and fills a table with the addresses of its functions. The macro
 * must be defined before the header is included: it leaves out the defines that turn each CUPS
 * name into a call through the table, which would otherwise rewrite the member names below.
 */
#define PELVARO_LIBRARY_TABLE
#include "platform/cups_library.hpp"

#include "platform/lazy_library.hpp"

namespace pelvaro::platform {

// The local static is initialised once, even when threads make the first call together. A failed
// load is kept too, so later calls return the same error without trying again. Each pair ties a
// symbol name to the member that receives its address, so a new function needs a pair here as well
// as a member and a define in the header.
const std::expected<CupsFunctions, std::string>& cups_library_loaded() {
  static const std::expected<CupsFunctions, std::string> loaded = load_library<CupsFunctions>(
      "libcups.so.2",
      std::pair{"cupsCancelJob2", &CupsFunctions::cupsCancelJob2},
      std::pair{"cupsCreateJob", &CupsFunctions::cupsCreateJob},
      std::pair{"cupsEncryption", &CupsFunctions::cupsEncryption},
      std::pair{"cupsFinishDocument", &CupsFunctions::cupsFinishDocument},
      std::pair{"cupsFreeDests", &CupsFunctions::cupsFreeDests},
      std::pair{"cupsFreeJobs", &CupsFunctions::cupsFreeJobs},
      std::pair{"cupsGetDests2", &CupsFunctions::cupsGetDests2},
      std::pair{"cupsGetJobs2", &CupsFunctions::cupsGetJobs2},
      std::pair{"cupsGetNamedDest", &CupsFunctions::cupsGetNamedDest},
      std::pair{"cupsLastError", &CupsFunctions::cupsLastError},
      std::pair{"cupsLastErrorString", &CupsFunctions::cupsLastErrorString},
      std::pair{"cupsServer", &CupsFunctions::cupsServer},
      std::pair{"cupsSetServer", &CupsFunctions::cupsSetServer},
      std::pair{"cupsStartDocument", &CupsFunctions::cupsStartDocument},
      std::pair{"cupsWriteRequestData", &CupsFunctions::cupsWriteRequestData},
      std::pair{"httpClose", &CupsFunctions::httpClose},
      std::pair{"httpConnect2", &CupsFunctions::httpConnect2},
      std::pair{"httpSetTimeout", &CupsFunctions::httpSetTimeout},
      std::pair{"ippErrorString", &CupsFunctions::ippErrorString},
      std::pair{"ippPort", &CupsFunctions::ippPort});
  return loaded;
}

}  // namespace pelvaro::platform
