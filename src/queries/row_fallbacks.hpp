#pragma once
// Column reads that stand in a fixed value when the stored one cannot be read
// as the kind asked for.
#include <utility>

#include "db/error.hpp"

namespace pelvaro::queries {

template <class T>
T or_value(db::DbResult<T> v, T fallback) {
  return v ? std::move(*v) : std::move(fallback);
}

}  // namespace pelvaro::queries
