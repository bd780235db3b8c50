/*
 * Turns a value tree into JSON text: write_value walks it depth first on a Writer the caller owns,
 * and to_json_text runs that walk on a Writer of its own, as Codec<RawJson> needs to keep a
 * payload as text.
 */
#include "json/codec.hpp"

namespace pelvaro::json {

void write_value(Writer& w, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: w.null(); return;
    case Value::Kind::Bool: w.boolean(v.as_bool()); return;
    case Value::Kind::Int: w.integer(v.as_int()); return;
    case Value::Kind::UInt: w.unsigned_integer(v.as_uint()); return;
    case Value::Kind::Float: w.number(v.as_float()); return;
    case Value::Kind::String: w.string(v.as_string()); return;
    case Value::Kind::Array:
      w.begin_array();
      for (const auto& item : v.as_array()) write_value(w, item);
      w.end_array();
      return;
    case Value::Kind::Object:
      w.begin_object();
      for (const auto& m : v.as_object()) {
        // The key must go out before the recursive call writes its value.
        w.key(m.key);
        write_value(w, m.value);
      }
      w.end_object();
      return;
  }
}

std::string to_json_text(const Value& v) {
  Writer w;
  write_value(w, v);
  return std::move(w).take();
}

}  // namespace pelvaro::json
