#pragma once
// The manager PIN that lets a credit sale go over a customer's limit. It is
// a secret: read from PELVARO_MANAGER_PIN at the moment it is needed (never
// cached), compared in constant time, never logged, echoed or stored. Copies
// made here are wiped when dropped.
#include <optional>
#include <string>
#include <string_view>

namespace pelvaro::customers {

inline constexpr const char* kManagerPinVariable = "PELVARO_MANAGER_PIN";

// A text wiped from memory when it goes away. It has no output operator.
class SecretText {
 public:
  explicit SecretText(std::string_view text) : text_(text) {}
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(SecretText&&) = delete;
  ~SecretText();
  std::string_view view() const { return text_; }

 private:
  void wipe();
  std::string text_;
};

// The configured PIN, trimmed; none when the variable is missing, not valid
// UTF-8, or blank.
std::optional<SecretText> configured_manager_pin();

// True when the given PIN, trimmed, has the configured PIN's bytes. Equal
// lengths are compared byte by byte without stopping early.
bool manager_pin_matches(std::string_view given, std::string_view configured);

}  // namespace pelvaro::customers
