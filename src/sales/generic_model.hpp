#pragma once
// The model the sale files an item under when the catalog of models does not
// hold it (a simple product or an unknown code), created by the first such
// line ever sold.
#include <string_view>

namespace pelvaro::sales {

inline constexpr std::string_view kGenericModelId = "tmpl-generic";

}  // namespace pelvaro::sales
