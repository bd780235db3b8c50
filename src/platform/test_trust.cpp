/*
 * With PELVARO_TEST_HOOKS set, directs curl handles to loopback servers and a chosen certificate
 * file; without it, apply_test_trust does nothing. set_test_trust checks the mappings, builds curl
 * lists from them and makes them current, and apply_test_trust sets them on each handle it is
 * given. A mutex guards the current pointer and the store that owns every trust; clearing resets
 * the pointer alone, so handles already set up keep valid lists.
 */
#include "platform/test_trust.hpp"

#include "platform/curl_library.hpp"

#if PELVARO_TEST_HOOKS
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#endif

namespace pelvaro::platform {

#if PELVARO_TEST_HOOKS
namespace {

struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

struct Trust {
  std::string ca_file;
  Slist resolve;
  Slist connect_to;
};

std::mutex g_mu;
const Trust* g_current = nullptr;
// A handle keeps pointing at the lists until its transfer ends, so a trust
// once set is kept for the life of the test program.
std::vector<std::unique_ptr<Trust>> g_kept;

Slist to_slist(const std::vector<std::string>& lines) {
  curl_slist* list = nullptr;
  for (const auto& line : lines) {
    // The call copies the text and returns the list's head, so the list does not depend on lines
    // afterwards.
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (!next) std::abort();
    list = next;
  }
  return Slist(list);
}

// The address after the host and port of a mapping line.
bool maps_to_loopback(std::string_view line, int colons_before_address) {
  std::size_t pos = 0;
  for (int i = 0; i < colons_before_address; ++i) {
    pos = line.find(':', pos);
    if (pos == std::string_view::npos) return false;
    ++pos;
  }
  std::string_view address = line.substr(pos);
  if (address.starts_with("+")) address.remove_prefix(1);
  return address.starts_with("127.") || address.starts_with("localhost:") || address == "localhost";
}

}  // namespace

namespace test_hooks {

void set_test_trust(TestTrust trust) {
  for (const auto& line : trust.resolve) {
    if (!maps_to_loopback(line, 2)) {
      std::fprintf(stderr, "test trust: mapping off loopback refused: %s\n", line.c_str());
      std::abort();
    }
  }
  for (const auto& line : trust.connect_to) {
    if (!maps_to_loopback(line, 2)) {
      std::fprintf(stderr, "test trust: mapping off loopback refused: %s\n", line.c_str());
      std::abort();
    }
  }
  auto t = std::make_unique<Trust>();
  t->ca_file = std::move(trust.ca_file);
  t->resolve = to_slist(trust.resolve);
  t->connect_to = to_slist(trust.connect_to);
  std::lock_guard lock(g_mu);
  // The pointer is taken before t is moved from. It stays valid when g_kept grows, since only the
  // owning pointers move.
  g_current = t.get();
  g_kept.push_back(std::move(t));
}

void clear_test_trust() {
  std::lock_guard lock(g_mu);
  g_current = nullptr;
}

}  // namespace test_hooks

void apply_test_trust(CURL* handle) {
  std::lock_guard lock(g_mu);
  if (!g_current || !handle) return;
  if (!g_current->ca_file.empty()) {
    curl_easy_setopt(handle, CURLOPT_CAINFO, g_current->ca_file.c_str());
    // Clearing the certificate directory leaves the file above as the source of trusted
    // authorities.
    curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  }
  // curl keeps the list's pointer rather than a copy, unlike the string options.
  if (g_current->resolve) curl_easy_setopt(handle, CURLOPT_RESOLVE, g_current->resolve.get());
  if (g_current->connect_to) curl_easy_setopt(handle, CURLOPT_CONNECT_TO, g_current->connect_to.get());
  // Mapped transfers go straight to the local server, never through a proxy.
  curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
}

#else

void apply_test_trust(CURL*) {}

#endif

}  // namespace pelvaro::platform
