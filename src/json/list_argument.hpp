#pragma once
// One argument that is a long list of records (an import's rows), read
// straight from the call's text into the records, without the call
// document's tree, and handed over in chunks while the rest is read.
//
// It takes only plainly well-formed calls: the argument given once, an array
// of objects, no key repeated within a record, every value readable and every
// required field given. For anything else it answers false, and the caller
// reads the argument from the call document, which gives the exact texts.
// Whatever it does take, it reads to the same records the document's reader
// gives.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "json/record.hpp"

namespace pelvaro::json {

namespace detail {

struct RecordListSink {
  void* list;
  void* (*append)(void* list);  // a new value-initialized record at the end
  std::span<const FieldSlot> fields;
  void (*record_read)(void* list) = nullptr;  // after each record, when set
};

// False when the text is not one this reader takes; the list is then partly
// filled and must be dropped.
[[nodiscard]] bool read_record_list(std::string_view text, std::string_view key, const RecordListSink& sink);

}  // namespace detail

// Reads the list under `key` of the call's text, handing the records over in
// chunks of `chunk` as they are read (the last one may be shorter):
// take(std::vector<R>). False when the text is one this reader leaves; chunks
// already handed over must then be dropped.
template <IsRecord R, class Take>
[[nodiscard]] bool read_list_argument_in_chunks(std::string_view text, std::string_view key, std::size_t chunk,
                                                Take take) {
  struct Chunks {
    std::vector<R> rows;
    std::size_t size;
    Take& take;
  } chunks{{}, chunk, take};
  chunks.rows.reserve(chunk);
  const detail::RecordListSink sink{
      &chunks, [](void* c) -> void* { return &static_cast<Chunks*>(c)->rows.emplace_back(); }, detail::slots<R>,
      [](void* c) {
        auto& self = *static_cast<Chunks*>(c);
        if (self.rows.size() < self.size) return;
        self.take(std::exchange(self.rows, {}));
        self.rows.reserve(self.size);
      }};
  if (!detail::read_record_list(text, key, sink)) return false;
  if (!chunks.rows.empty()) take(std::move(chunks.rows));
  return true;
}

// Such an argument as a handler receives it: the call's text to read it from
// in chunks, and the whole list as the call document reads it, with the
// argument's error texts, for the calls the chunked reader leaves.
template <IsRecord R>
struct StreamedList {
  std::optional<std::string_view> text;  // none: the call came as bytes
  std::string_view key;
  std::function<std::expected<std::vector<R>, std::string>()> whole;
};

}  // namespace pelvaro::json
