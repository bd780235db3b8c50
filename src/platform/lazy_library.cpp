/*
 * Wraps dlopen and dlsym so that failures come back as text naming the library, with the handle
 * left open.
 */
#include "platform/lazy_library.hpp"

#include <fmt/format.h>

#include <dlfcn.h>

namespace pelvaro::platform::detail {

std::expected<void*, std::string> open_library(const char* soname) {
  // RTLD_NOW makes unresolved functions fail here, not at a later call.
  void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library) return library;
  const char* why = ::dlerror();
  return std::unexpected(fmt::format("{} yüklenemedi: {}", soname, why ? why : "bilinmeyen neden"));
}

// Clears any older dlerror text first, so the reason reported belongs to this lookup.
std::expected<void*, std::string> library_symbol(void* library, const char* soname, const char* name) {
  (void)::dlerror();
  void* symbol = ::dlsym(library, name);
  if (symbol) return symbol;
  const char* why = ::dlerror();
  return std::unexpected(fmt::format("{} içinde {} bulunamadı: {}", soname, name, why ? why : "boş"));
}

}  // namespace pelvaro::platform::detail
