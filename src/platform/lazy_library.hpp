#pragma once
// A system library loaded at its first use instead of at the program's
// start, with the functions the program calls looked up by name. A command
// that needs none of them never loads it, nor the libraries it brings.
//
//   struct Fns { decltype(&::lib_fn) fn; };
//   static const auto loaded = load_library<Fns>("libx.so.1", std::pair{"lib_fn", &Fns::fn});
//   if (!loaded) return std::unexpected(loaded.error());   // the loader's reason
//   loaded->fn(...);
#include <expected>
#include <string>
#include <type_traits>
#include <utility>

namespace pelvaro::platform {

namespace detail {
// dlopen(soname); the loader's reason when it fails.
[[nodiscard]] std::expected<void*, std::string> open_library(const char* soname);
// The named symbol in `library`; the loader's reason when it is missing.
[[nodiscard]] std::expected<void*, std::string> library_symbol(void* library, const char* soname, const char* name);
}  // namespace detail

// Opens `soname` and fills every entry of a table of function pointers.
template <class Table, class... Fn>
[[nodiscard]] std::expected<Table, std::string> load_library(const char* soname,
                                                             std::pair<const char*, Fn Table::*>... entries) {
  auto library = detail::open_library(soname);
  if (!library) return std::unexpected(std::move(library).error());
  Table table{};
  std::string missing;
  auto fill = [&](const char* name, auto Table::*member) {
    if (!missing.empty()) return;
    auto symbol = detail::library_symbol(*library, soname, name);
    if (!symbol) {
      missing = std::move(symbol).error();
      return;
    }
    table.*member = reinterpret_cast<std::remove_reference_t<decltype(table.*member)>>(*symbol);
  };
  (fill(entries.first, entries.second), ...);
  if (!missing.empty()) return std::unexpected(std::move(missing));
  return table;
}

}  // namespace pelvaro::platform
