#include "customers/manager_pin.hpp"

#include <openssl/crypto.h>

#include <cstdlib>

#include "platform/text.hpp"

namespace pelvaro::customers {
// A copy, then a wipe of the source: a move would leave short texts behind
// in the source's inline buffer.
SecretText::SecretText(SecretText&& other) noexcept : text_(other.text_) { other.wipe(); }

SecretText::~SecretText() { wipe(); }

void SecretText::wipe() {
  // The whole buffer, not only the characters in use.
  text_.resize(text_.capacity());
  OPENSSL_cleanse(text_.data(), text_.size());
  text_.clear();
}

std::optional<SecretText> configured_manager_pin() {
  const char* raw = std::getenv(kManagerPinVariable);
  if (!raw) return std::nullopt;
  const std::string_view value(raw);
  if (!platform::is_valid_utf8(value)) return std::nullopt;
  const std::string_view trimmed = platform::trim_view(value);
  if (trimmed.empty()) return std::nullopt;
  return SecretText(trimmed);
}

bool manager_pin_matches(std::string_view given, std::string_view configured) {
  const std::string_view pin = platform::trim_view(given);
  if (pin.size() != configured.size() || configured.empty()) return false;
  // XOR of every byte pair OR-ed into one accumulator, never stopping early.
  return CRYPTO_memcmp(pin.data(), configured.data(), pin.size()) == 0;
}

std::optional<SecretText> take_manager_pin(std::optional<std::string>& given) {
  if (!given) return std::nullopt;
  std::optional<SecretText> pin(std::in_place, *given);
  OPENSSL_cleanse(given->data(), given->size());
  given.reset();
  return pin;
}

PinOverride judge_manager_pin(std::optional<std::string_view> given) {
  if (!given) return PinOverride::NotGiven;
  const auto configured = configured_manager_pin();
  if (!configured || !manager_pin_matches(*given, configured->view())) return PinOverride::Refused;
  return PinOverride::Allowed;
}

}  // namespace pelvaro::customers
