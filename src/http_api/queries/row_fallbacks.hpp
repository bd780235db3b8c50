#pragma once
// Column reads that stand in a fixed value when the stored one cannot be read
// as the kind asked for.
#include <cstdint>
#include <utility>

#include "db/error.hpp"
#include "platform/money_text.hpp"

namespace pelvaro::http_api {

template <class T>
T or_value(db::DbResult<T> v, T fallback) {
  return v ? std::move(*v) : std::move(fallback);
}

// Kuruş as lira; 0.0 when the column is no integer.
inline double lira_or_zero(db::DbResult<std::int64_t> kurus) {
  return kurus ? platform::lira_number(*kurus) : 0.0;
}

}  // namespace pelvaro::http_api
