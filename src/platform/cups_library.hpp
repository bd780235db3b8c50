#pragma once
// The CUPS client library, loaded at its first use (see lazy_library.hpp): the programs
// start without it, and a command that needs it loads it then. The sources
// that call it include this header after the library's own; their calls
// then go through the loaded functions under the library's own names. An
// entry point asks `cups_library_loaded()` first and fails with its text.
#include <cups/cups.h>

#include <expected>
#include <string>

namespace pelvaro::platform {

struct CupsFunctions {
  decltype(&::cupsCancelJob2) cupsCancelJob2;
  decltype(&::cupsCreateJob) cupsCreateJob;
  decltype(&::cupsEncryption) cupsEncryption;
  decltype(&::cupsFinishDocument) cupsFinishDocument;
  decltype(&::cupsFreeDests) cupsFreeDests;
  decltype(&::cupsFreeJobs) cupsFreeJobs;
  decltype(&::cupsGetDests2) cupsGetDests2;
  decltype(&::cupsGetJobs2) cupsGetJobs2;
  decltype(&::cupsGetNamedDest) cupsGetNamedDest;
  decltype(&::cupsLastError) cupsLastError;
  decltype(&::cupsLastErrorString) cupsLastErrorString;
  decltype(&::cupsServer) cupsServer;
  decltype(&::cupsSetServer) cupsSetServer;
  decltype(&::cupsStartDocument) cupsStartDocument;
  decltype(&::cupsWriteRequestData) cupsWriteRequestData;
  decltype(&::httpClose) httpClose;
  decltype(&::httpConnect2) httpConnect2;
  decltype(&::httpSetTimeout) httpSetTimeout;
  decltype(&::ippErrorString) ippErrorString;
  decltype(&::ippPort) ippPort;
};

// The loaded functions; the loader's reason when the library cannot be
// loaded. Loaded once, on the first call.
[[nodiscard]] const std::expected<CupsFunctions, std::string>& cups_library_loaded();
// The loaded functions, once cups_library_loaded() has answered them.
[[nodiscard]] inline const CupsFunctions& cups_library() { return *cups_library_loaded(); }

}  // namespace pelvaro::platform

#ifndef PELVARO_LIBRARY_TABLE
#undef cupsCancelJob2
#define cupsCancelJob2 (::pelvaro::platform::cups_library().cupsCancelJob2)
#undef cupsCreateJob
#define cupsCreateJob (::pelvaro::platform::cups_library().cupsCreateJob)
#undef cupsEncryption
#define cupsEncryption (::pelvaro::platform::cups_library().cupsEncryption)
#undef cupsFinishDocument
#define cupsFinishDocument (::pelvaro::platform::cups_library().cupsFinishDocument)
#undef cupsFreeDests
#define cupsFreeDests (::pelvaro::platform::cups_library().cupsFreeDests)
#undef cupsFreeJobs
#define cupsFreeJobs (::pelvaro::platform::cups_library().cupsFreeJobs)
#undef cupsGetDests2
#define cupsGetDests2 (::pelvaro::platform::cups_library().cupsGetDests2)
#undef cupsGetJobs2
#define cupsGetJobs2 (::pelvaro::platform::cups_library().cupsGetJobs2)
#undef cupsGetNamedDest
#define cupsGetNamedDest (::pelvaro::platform::cups_library().cupsGetNamedDest)
#undef cupsLastError
#define cupsLastError (::pelvaro::platform::cups_library().cupsLastError)
#undef cupsLastErrorString
#define cupsLastErrorString (::pelvaro::platform::cups_library().cupsLastErrorString)
#undef cupsServer
#define cupsServer (::pelvaro::platform::cups_library().cupsServer)
#undef cupsSetServer
#define cupsSetServer (::pelvaro::platform::cups_library().cupsSetServer)
#undef cupsStartDocument
#define cupsStartDocument (::pelvaro::platform::cups_library().cupsStartDocument)
#undef cupsWriteRequestData
#define cupsWriteRequestData (::pelvaro::platform::cups_library().cupsWriteRequestData)
#undef httpClose
#define httpClose (::pelvaro::platform::cups_library().httpClose)
#undef httpConnect2
#define httpConnect2 (::pelvaro::platform::cups_library().httpConnect2)
#undef httpSetTimeout
#define httpSetTimeout (::pelvaro::platform::cups_library().httpSetTimeout)
#undef ippErrorString
#define ippErrorString (::pelvaro::platform::cups_library().ippErrorString)
#undef ippPort
#define ippPort (::pelvaro::platform::cups_library().ippPort)
#endif
