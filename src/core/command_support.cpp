/*
 * Parses a call's JSON at most once, when first asked, and words the refusals for missing handles
 * and out-of-bounds values.
 */
#include "core/command.hpp"

namespace pelvaro::core {

const json::Value* CallArguments::document() const {
  if (!parsed_ && !raw_bytes_) {
    if (auto parsed = json::parse_call_document(text_)) document_.emplace(std::move(*parsed));
  }
  // Set after a failed parse too, so text that is not JSON is tried once and answers null from
  // then on.
  parsed_ = true;
  return document_ ? &*document_ : nullptr;
}

}  // namespace pelvaro::core

namespace pelvaro::core::detail {

std::string missing_state(std::string_view param, std::string_view command) {
  return fmt::format("paylaşılan durum hazır değil: `{}` parametresi, `{}` komutu", param, command);
}

std::string bound_refusal_text(std::string text) { return db::DbError::validation(std::move(text)).display(); }

}  // namespace pelvaro::core::detail
