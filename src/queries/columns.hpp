#pragma once
// A row read into a struct by naming its members in column order: column 0
// goes to the first member named, column 1 to the second, and so on. The
// member's type picks the read (see Row): std::string text,
// std::optional<std::string> opt_text, std::int64_t integer,
// std::optional<std::int64_t> opt_integer, double real,
// std::optional<double> opt_real, bool flag (true only for exactly 1). The
// first column that cannot be read ends the read with its error.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "queries/row.hpp"

namespace pelvaro::queries {

template <class V>
[[nodiscard]] db::DbResult<V> read_column(const Row& r, int i) {
  if constexpr (std::is_same_v<V, std::string>) {
    return r.text(i);
  } else if constexpr (std::is_same_v<V, std::optional<std::string>>) {
    return r.opt_text(i);
  } else if constexpr (std::is_same_v<V, std::int64_t>) {
    return r.integer(i);
  } else if constexpr (std::is_same_v<V, std::optional<std::int64_t>>) {
    return r.opt_integer(i);
  } else if constexpr (std::is_same_v<V, double>) {
    return r.real(i);
  } else if constexpr (std::is_same_v<V, std::optional<double>>) {
    return r.opt_real(i);
  } else {
    static_assert(std::is_same_v<V, bool>, "no column read for this member type");
    return r.flag(i);
  }
}

// Columns `first`, `first` + 1, … into the members of `out`; members not
// named keep their values.
template <class T, class... M>
[[nodiscard]] db::DbResult<void> read_columns_into(const Row& r, int first, T& out, M T::*... members) {
  db::DbResult<void> done{};
  int i = first;
  auto one = [&](auto member) {
    auto value = read_column<std::remove_cvref_t<decltype(out.*member)>>(r, i++);
    if (!value) {
      done = std::unexpected(std::move(value).error());
      return false;
    }
    out.*member = std::move(*value);
    return true;
  };
  (one(members) && ...);
  return done;
}

// A new T from columns 0, 1, …; members not named keep their initializers.
template <class T, class... M>
[[nodiscard]] db::DbResult<T> read_columns(const Row& r, M T::*... members) {
  T out{};
  if (auto done = read_columns_into(r, 0, out, members...); !done) return std::unexpected(std::move(done).error());
  return out;
}

}  // namespace pelvaro::queries
