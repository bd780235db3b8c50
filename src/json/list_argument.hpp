#pragma once
// One argument that is a long list of records (an import's rows), read
// straight from the call's text into the records, without the call
// document's tree.
//
// It takes only plainly well-formed calls: the argument given once, an array
// of objects, no key repeated within a record, every value readable and every
// required field given. For anything else it gives none, and the caller reads
// the argument from the call document, which gives the exact texts. Whatever
// it does take, it reads to the same records the document's reader gives.
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "json/record.hpp"

namespace pelvaro::json {

namespace detail {

struct RecordListSink {
  void* list;
  void* (*append)(void* list);  // a new value-initialized record at the end
  std::span<const FieldSlot> fields;
};

// False when the text is not one this reader takes; the list is then partly
// filled and must be dropped.
[[nodiscard]] bool read_record_list(std::string_view text, std::string_view key, const RecordListSink& sink);

}  // namespace detail

template <IsRecord R>
[[nodiscard]] std::optional<std::vector<R>> read_list_argument(std::string_view text, std::string_view key) {
  std::vector<R> rows;
  const detail::RecordListSink sink{
      &rows, [](void* list) -> void* { return &static_cast<std::vector<R>*>(list)->emplace_back(); },
      detail::slots<R>};
  if (!detail::read_record_list(text, key, sink)) return std::nullopt;
  return rows;
}

}  // namespace pelvaro::json
