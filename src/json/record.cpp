/*
 * Fills records, enums and tagged enums from a parsed Value, driven by tables of field slots and
 * variant names, so one set of functions serves every declared type. The target travels as an
 * untyped pointer, which the function pointers in the slots cast back to the real type. An object
 * is matched by key and an array by position; a tagged enum first settles its variant, then hands
 * the content to that variant's reader. Reading stops at the first error, and by then the target
 * may be partly filled.
 */
#include "json/record.hpp"

#include <fmt/format.h>

namespace pelvaro::json::detail {

// The first matching slot wins, so the returned index follows table order. The same index serves
// as the bit number in the callers' `seen` mask.
std::size_t find_field(std::span<const FieldSlot> fields, std::string_view key) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // An empty second_key means the field has none. Without that test, a member with an empty key
    // would match the first field lacking a second key.
    if (fields[i].key == key || (!fields[i].second_key.empty() && fields[i].second_key == key)) return i;
  }
  return kNoField;
}

std::size_t finish_fields(void* out, std::span<const FieldSlot> fields, std::uint64_t seen) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (seen & (std::uint64_t{1} << i)) continue;
    // Tested before `optional`, so an optional field that is also defaulted keeps its initial
    // value instead of being cleared.
    if (fields[i].defaulted) continue;
    if (fields[i].optional) {
      // `clear` is null for fields that are not optional, so it may be called only under this
      // test.
      fields[i].clear(out);
      continue;
    }
    return i;
  }
  return kNoField;
}

namespace {

std::size_t find_name(std::span<const std::string_view> names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return kNoField;
}

}  // namespace

Status read_fields_from_object(const Value& obj, void* out, std::span<const FieldSlot> fields) {
  std::uint64_t seen = 0;
  for (const Member& m : obj.as_object()) {
    const std::size_t i = find_field(fields, m.key);
    if (i == kNoField) continue;
    const std::uint64_t bit = std::uint64_t{1} << i;
    // Judged before the value is read, so a second occurrence never overwrites the first. The text
    // names the primary key even when the second key was met. Trees sorted with last-wins have
    // already dropped repeated keys, so there only a field given under both of its keys gets here.
    if (seen & bit) return duplicate_field(fields[i].key, m.key_end);
    seen |= bit;
    if (auto s = fields[i].read(m.value, out); !s) return s;
  }
  // Runs after all members, so an unreadable value is reported ahead of a missing field. With
  // three fields and seen = 0b101, only field 1 is examined here.
  if (const std::size_t missing = finish_fields(out, fields, seen); missing != kNoField) {
    return missing_field(fields[missing].key, obj.end());
  }
  return {};
}

Status read_fields_from_array(const Value& arr, void* out, std::span<const FieldSlot> fields,
                              std::string_view name) {
  const auto& items = arr.as_array();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i < items.size()) {
      if (auto s = fields[i].read(items[i], out); !s) return s;
    } else if (!fields[i].defaulted) {
      return invalid_length(i, fmt::format("struct {} with {} elements", name, fields.size()), arr.end());
    }
  }
  if (items.size() > fields.size()) return invalid_length(items.size(), "fewer elements in array", arr.end());
  return {};
}

Status read_record(const Value& v, void* out, std::span<const FieldSlot> fields, std::string_view name) {
  if (v.is_object()) return read_fields_from_object(v, out, fields);
  if (v.is_array()) return read_fields_from_array(v, out, fields, name);
  return invalid_type(v, fmt::format("struct {}", name));
}

// Gives an index into `names`, which callers use on their own variant table, so both must have the
// same order.
std::expected<std::size_t, ReadError> read_variant_name(const Value& v, std::span<const std::string_view> names) {
  if (v.is_string()) {
    const std::size_t i = find_name(names, v.as_string());
    if (i == kNoField) return unknown_variant(v.as_string(), names, v.end());
    return i;
  }
  if (v.is_object()) {
    const auto& members = v.as_object();
    if (members.size() != 1) return invalid_value_text("map", "map with a single key", v.end());
    const std::size_t i = find_name(names, members[0].key);
    if (i == kNoField) return unknown_variant(members[0].key, names, members[0].key_end);
    // The name is judged before the value, so an unknown name with a non-null value reports the
    // unknown variant.
    if (!members[0].value.is_null()) return invalid_type(members[0].value, "unit");
    return i;
  }
  return invalid_type(v, "string or map");
}

namespace {

// `variant` must be a valid index into view.variants. The array form that read_record takes for
// records is refused here.
Status read_content(const Value& content, void* out, const TaggedView& view, std::size_t variant) {
  if (!content.is_object()) {
    return invalid_type(content, fmt::format("struct variant {}::{}", view.name, view.variants[variant].name));
  }
  return view.variants[variant].read_content(content, out);
}

enum class Relevant : std::uint8_t { None, Tag, Content };

// Walks the members in visiting order, yielding only the tag and the
// content key; every other member is skipped.
class RelevantKeys {
 public:
  RelevantKeys(const Value::Object& members, const TaggedView& view) : members_(members), view_(view) {}

  Relevant next() {
    while (pos_ < members_.size()) {
      const Member& m = members_[pos_++];
      current_ = &m;
      if (m.key == view_.tag_key) return Relevant::Tag;
      if (m.key == view_.content_key) return Relevant::Content;
    }
    current_ = nullptr;
    return Relevant::None;
  }
  const Member& current() const { return *current_; }

  // After the content has been read: any further tag or content key is a
  // duplicate.
  [[nodiscard]] Status no_more() {
    switch (next()) {
      case Relevant::Tag: return duplicate_field(view_.tag_key, current().key_end);
      case Relevant::Content: return duplicate_field(view_.content_key, current().key_end);
      case Relevant::None: return {};
    }
    return {};
  }

 private:
  const Value::Object& members_;
  const TaggedView& view_;
  std::size_t pos_ = 0;
  const Member* current_ = nullptr;
};

// The order of the two keys picks the branch, but in both the tag is resolved before the content
// is read. An error inside the content is therefore reported ahead of a duplicate key that follows
// both.
[[nodiscard]] Status read_tagged_object(const Value& obj, void* out, const TaggedView& view) {
  RelevantKeys keys(obj.as_object(), view);
  switch (keys.next()) {
    case Relevant::None: return missing_field(view.tag_key, obj.end());
    case Relevant::Tag: {
      auto variant = read_variant_name(keys.current().value, view.tags);
      if (!variant) return std::unexpected(std::move(variant.error()));
      switch (keys.next()) {
        case Relevant::None: return missing_field(view.content_key, obj.end());
        case Relevant::Tag: return duplicate_field(view.tag_key, keys.current().key_end);
        case Relevant::Content: {
          if (auto s = read_content(keys.current().value, out, view, *variant); !s) return s;
          return keys.no_more();
        }
      }
      return {};
    }
    case Relevant::Content: {
      // The content is held back until the tag is known.
      const Value& content = keys.current().value;
      // Moving the cursor on leaves the members untouched, so the held content reference stays
      // valid. For {"config":{...},"kind":"box"}, this step finds the tag and the content is read
      // afterwards.
      switch (keys.next()) {
        case Relevant::None: return missing_field(view.tag_key, obj.end());
        case Relevant::Content: return duplicate_field(view.content_key, keys.current().key_end);
        case Relevant::Tag: {
          auto variant = read_variant_name(keys.current().value, view.tags);
          if (!variant) return std::unexpected(std::move(variant.error()));
          if (auto s = read_content(content, out, view, *variant); !s) return s;
          return keys.no_more();
        }
      }
      return {};
    }
  }
  return {};
}

// Checks run left to right: an unknown tag standing alone is an unknown variant, while a known tag
// standing alone is invalid length 1. A third element is refused only after the content has been
// read.
[[nodiscard]] Status read_tagged_array(const Value& arr, void* out, const TaggedView& view) {
  const auto& items = arr.as_array();
  const auto naming = [&] { return fmt::format("adjacently tagged enum {}", view.name); };
  if (items.empty()) return invalid_length(0, naming(), arr.end());
  // Only a plain string will do here; the single-key object accepted as a tag in the object form
  // is not.
  if (!items[0].is_string()) return invalid_type(items[0], "variant identifier");
  const std::size_t variant = find_name(view.tags, items[0].as_string());
  if (variant == kNoField) return unknown_variant(items[0].as_string(), view.tags, items[0].end());
  if (items.size() < 2) return invalid_length(1, naming(), arr.end());
  if (auto s = read_content(items[1], out, view, variant); !s) return s;
  if (items.size() > 2) return invalid_length(items.size(), "fewer elements in array", arr.end());
  return {};
}

}  // namespace

Status read_tagged(const Value& v, void* out, const TaggedView& view) {
  if (v.is_object()) return read_tagged_object(v, out, view);
  if (v.is_array()) return read_tagged_array(v, out, view);
  return invalid_type(v, fmt::format("adjacently tagged enum {}", view.name));
}

}  // namespace pelvaro::json::detail
