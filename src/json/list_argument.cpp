#include "json/list_argument.hpp"

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>

#include "json/tree_builder.hpp"

namespace pelvaro::json::detail {

namespace {

// Containers nested under a record's field, or under a skipped value, deeper
// than this are left to the document's reader (which has its own limit).
constexpr std::size_t kMaxNesting = 32;

// The tokenizer's events, walked through the call object, the list and its
// records. A field's scalar is read by its slot from a one-value tree; a
// field's array or object is built as a small tree (sorted, last key wins, as
// in the call document) and then read by its slot.
class RecordListReader {
 public:
  using nj = nlohmann::json;

  RecordListReader(std::string_view key, const RecordListSink& sink) : key_(key), sink_(sink) {}

  bool null() {
    if (skip_depth_ > 0) return true;
    if (in_sub_) return sub_.null();
    return scalar([] { return Value::null(); });
  }
  bool boolean(bool b) {
    if (skip_depth_ > 0) return true;
    if (in_sub_) return sub_.boolean(b);
    return scalar([b] { return Value::boolean(b); });
  }
  bool number_integer(nj::number_integer_t i) {
    if (skip_depth_ > 0) return true;
    if (in_sub_) return sub_.number_integer(i);
    return scalar([i] { return Value::integer(i); });
  }
  bool number_unsigned(nj::number_unsigned_t u) {
    if (skip_depth_ > 0) return true;
    if (in_sub_) return sub_.number_unsigned(u);
    return scalar([u] { return Value::unsigned_integer(u); });
  }
  bool number_float(nj::number_float_t d, const nj::string_t& text) {
    if (skip_depth_ > 0) return true;
    if (in_sub_) return sub_.number_float(d, text);
    return scalar([d] { return Value::floating(d); });
  }
  bool string(nj::string_t& s) {
    if (skip_depth_ > 0) return true;
    if (in_sub_) return sub_.string(s);
    return scalar([&s] { return Value::string(std::move(s)); });
  }
  bool binary(nj::binary_t&) { return false; }

  bool start_object(std::size_t n) {
    if (skip_depth_ > 0) return nest_skipped();
    if (in_sub_) return nest_sub([&] { return sub_.start_object(n); });
    switch (at_) {
      case At::Root: at_ = At::Call; return true;
      case At::Call: return start_skipped_or_fail();
      case At::List:
        record_ = sink_.append(sink_.list);
        seen_ = 0;
        at_ = At::Record;
        return true;
      case At::Record: return start_field_container([&] { return sub_.start_object(n); });
      case At::Done: return false;
    }
    return false;
  }

  bool start_array(std::size_t n) {
    if (skip_depth_ > 0) return nest_skipped();
    if (in_sub_) return nest_sub([&] { return sub_.start_array(n); });
    switch (at_) {
      case At::Call:
        if (next_ == Next::List) {
          at_ = At::List;
          return true;
        }
        return start_skipped_or_fail();
      case At::Record: return start_field_container([&] { return sub_.start_array(n); });
      case At::Root:
      case At::List:
      case At::Done: return false;
    }
    return false;
  }

  bool key(nj::string_t& k) {
    if (skip_depth_ > 0) return true;
    if (in_sub_) return sub_.key(k);
    if (at_ == At::Call) {
      if (k != key_) {
        next_ = Next::Skip;
        return true;
      }
      if (found_) return false;  // given twice: the last one counts there
      found_ = true;
      next_ = Next::List;
      return true;
    }
    if (at_ != At::Record) return false;
    const std::size_t i = find_field(sink_.fields, k);
    if (i == kNoField) {
      next_ = Next::Skip;
      return true;
    }
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (seen_ & bit) return false;
    seen_ |= bit;
    field_ = i;
    next_ = Next::Field;
    return true;
  }

  bool end_object() {
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
    }
    if (in_sub_) return end_sub([&] { return sub_.end_object(); });
    if (at_ == At::Record) {
      if (finish_fields(record_, sink_.fields, seen_) != kNoField) return false;
      at_ = At::List;
      if (sink_.record_read) sink_.record_read(sink_.list);
      return true;
    }
    if (at_ == At::Call) {
      at_ = At::Done;
      return true;
    }
    return false;
  }

  bool end_array() {
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
    }
    if (in_sub_) return end_sub([&] { return sub_.end_array(); });
    if (at_ != At::List) return false;
    at_ = At::Call;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  bool complete() const { return at_ == At::Done && found_; }

 private:
  enum class At : std::uint8_t { Root, Call, List, Record, Done };
  // What the value after the last key is for.
  enum class Next : std::uint8_t { Skip, List, Field };

  // A scalar outside a field's tree and outside skipped values.
  template <class Make>
  bool scalar(Make make) {
    if (at_ == At::Call) return next_ == Next::Skip;
    if (at_ != At::Record) return false;
    if (next_ == Next::Skip) return true;
    const Value v = make();
    return static_cast<bool>(sink_.fields[field_].read(v, record_));
  }

  bool start_skipped_or_fail() {
    if (next_ != Next::Skip) return false;
    skip_depth_ = 1;
    return true;
  }
  bool nest_skipped() { return ++skip_depth_ <= kMaxNesting; }

  template <class Start>
  bool start_field_container(Start start) {
    if (next_ == Next::Skip) {
      skip_depth_ = 1;
      return true;
    }
    in_sub_ = true;
    sub_depth_ = 1;
    return start();
  }
  template <class Start>
  bool nest_sub(Start start) {
    if (++sub_depth_ > kMaxNesting) return false;
    return start();
  }
  template <class End>
  bool end_sub(End end) {
    if (!end()) return false;
    if (--sub_depth_ > 0) return true;
    in_sub_ = false;
    const Value v = sub_.take_root();
    return static_cast<bool>(sink_.fields[field_].read(v, record_));
  }

  std::string_view key_;
  const RecordListSink& sink_;
  At at_ = At::Root;
  Next next_ = Next::Skip;
  bool found_ = false;
  void* record_ = nullptr;
  std::uint64_t seen_ = 0;
  std::size_t field_ = 0;
  std::size_t skip_depth_ = 0;
  // One builder for every field's tree: it is empty again once a tree is
  // taken. It keeps no places: a read that fails here is left to the
  // document's reader, which gives them.
  Tracker sub_tracker_;
  TreeBuilder sub_{std::string_view{}, sub_tracker_, MemberOrder::SortedLastWins};
  bool in_sub_ = false;
  std::size_t sub_depth_ = 0;
};

}  // namespace

bool read_record_list(std::string_view text, std::string_view key, const RecordListSink& sink) {
  // What the document's parser refuses by its own checks is left to it.
  if (text.starts_with("\xEF\xBB\xBF") || std::memchr(text.data(), '\0', text.size()) != nullptr) return false;
  RecordListReader reader(key, sink);
  try {
    const bool ok = nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &reader,
                                              nlohmann::json::input_format_t::json, /*strict=*/true,
                                              /*ignore_comments=*/false);
    return ok && reader.complete();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace pelvaro::json::detail
