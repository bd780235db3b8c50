#pragma once
// The tree builder under both parsers, and the counting input that gives
// every value the place where it ends. Internal to the json layer.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.hpp"

namespace pelvaro::json::detail {

// Counts the bytes that the tokenizer has pulled, so that every SAX event can
// be given the place where its value ends.
struct Tracker {
  std::size_t consumed = 0;
};

class CountingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator() = default;
  CountingIterator(const char* p, const char* base, Tracker* t) : p_(p), base_(base), t_(t) {}

  reference operator*() const { return *p_; }
  CountingIterator& operator++() {
    ++p_;
    t_->consumed = static_cast<std::size_t>(p_ - base_);
    return *this;
  }
  CountingIterator operator++(int) {
    auto old = *this;
    ++*this;
    return old;
  }
  [[maybe_unused]] friend bool operator==(const CountingIterator& a, const CountingIterator& b) { return a.p_ == b.p_; }
  friend bool operator!=(const CountingIterator& a, const CountingIterator& b) { return a.p_ != b.p_; }

 private:
  const char* p_ = nullptr;
  const char* base_ = nullptr;
  Tracker* t_ = nullptr;
};

inline bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// nlohmann's texts start with "[json.exception.…] " and, for syntax errors,
// "parse error at line L, column C: "; we give our own position instead.
inline std::string tokenizer_reason(const nlohmann::detail::exception& ex) {
  std::string_view what = ex.what();
  if (auto p = what.find("] "); what.starts_with("[json.exception.") && p != std::string_view::npos) {
    what.remove_prefix(p + 2);
  }
  if (what.starts_with("parse error")) {
    if (auto p = what.find(": "); p != std::string_view::npos) what.remove_prefix(p + 2);
  }
  return std::string(what);
}

class TreeBuilder {
 public:
  using json = nlohmann::json;

  TreeBuilder(std::string_view text, const Tracker& tracker, MemberOrder order)
      : text_(text), tracker_(tracker), order_(order) {}

  bool null() { return add(Value::null(), tracker_.consumed); }
  bool boolean(bool b) { return add(Value::boolean(b), tracker_.consumed); }
  bool number_integer(json::number_integer_t i) { return add(Value::integer(i), number_end()); }
  bool number_unsigned(json::number_unsigned_t u) { return add(Value::unsigned_integer(u), number_end()); }
  bool number_float(json::number_float_t d, const json::string_t&) { return add(Value::floating(d), number_end()); }
  bool string(json::string_t& s) { return add(Value::string(std::move(s)), tracker_.consumed); }
  bool binary(json::binary_t&) { return fail("binary values are not JSON", tracker_.consumed); }

  bool start_object(std::size_t) { return open(Value::object()); }
  bool key(json::string_t& k) {
    frames_.back().key = std::move(k);
    frames_.back().key_end = tracker_.consumed;
    return true;
  }
  bool end_object() {
    Frame f = std::move(frames_.back());
    frames_.pop_back();
    if (order_ == MemberOrder::SortedLastWins) sort_last_wins(f.container.as_object());
    return add(std::move(f.container), tracker_.consumed);
  }
  bool start_array(std::size_t) { return open(Value::array()); }
  bool end_array() {
    Frame f = std::move(frames_.back());
    frames_.pop_back();
    return add(std::move(f.container), tracker_.consumed);
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    return fail(tokenizer_reason(ex), position);
  }

  std::optional<ParseError>& error() { return error_; }
  Value take_root() { return std::move(root_); }

 private:
  struct Frame {
    Value container;
    std::string key;
    std::size_t key_end = 0;
  };

  // A number is known only once the tokenizer has read the byte after it
  // (and put it back), unless the text ended right after the number.
  std::size_t number_end() const {
    const std::size_t c = tracker_.consumed;
    if (c == text_.size() && c > 0 && is_number_char(text_[c - 1])) return c;
    return c > 0 ? c - 1 : 0;
  }

  bool open(Value container) {
    if (frames_.size() >= kMaxDepth) return fail("recursion limit exceeded", tracker_.consumed);
    frames_.push_back(Frame{std::move(container), {}, 0});
    return true;
  }

  bool add(Value v, std::size_t end) {
    v.set_end(end);
    if (frames_.empty()) {
      root_ = std::move(v);
      return true;
    }
    Frame& top = frames_.back();
    if (top.container.is_array()) {
      top.container.as_array().push_back(std::move(v));
    } else {
      top.container.as_object().push_back(Member{std::move(top.key), top.key_end, std::move(v)});
    }
    return true;
  }

  bool fail(std::string reason, std::size_t consumed) {
    if (!error_) error_ = ParseError{std::move(reason), consumed};
    return false;
  }

  // Ascending byte order of the keys; of a repeated key only the last value
  // given in the text stays.
  // Sorted in place: the small objects of a call (a record's dozen fields)
  // by insertion, larger ones by a stable merge sort.
  static void sort_last_wins(Value::Object& members) {
    constexpr std::size_t kInsertionSortMax = 32;
    const auto by_key = [](const Member& a, const Member& b) { return a.key < b.key; };
    if (members.size() <= kInsertionSortMax) {
      for (std::size_t i = 1; i < members.size(); ++i) {
        if (!by_key(members[i], members[i - 1])) continue;
        Member moving = std::move(members[i]);
        std::size_t j = i;
        for (; j > 0 && by_key(moving, members[j - 1]); --j) members[j] = std::move(members[j - 1]);
        members[j] = std::move(moving);
      }
    } else {
      std::stable_sort(members.begin(), members.end(), by_key);
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i + 1 < members.size() && members[i + 1].key == members[i].key) continue;
      if (kept != i) members[kept] = std::move(members[i]);
      ++kept;
    }
    members.erase(members.begin() + static_cast<std::ptrdiff_t>(kept), members.end());
  }

  std::string_view text_;
  const Tracker& tracker_;
  MemberOrder order_;
  std::vector<Frame> frames_;
  Value root_;
  std::optional<ParseError> error_;
};

}  // namespace pelvaro::json::detail
