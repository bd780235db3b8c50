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

// A command's PIN argument taken over: the text is copied into a SecretText
// and the argument's bytes are wiped.
std::optional<SecretText> take_manager_pin(std::optional<std::string>& given);

// The reason of a refusal when a PIN was given but lifts nothing (a wrong
// one, or none configured).
inline constexpr std::string_view kInvalidManagerPinText =
    "Geçersiz veya yapılandırılmamış yetki PIN kodu! Limit aşımına izin verilmedi.";
// What a refusal over a limit adds when a configured PIN could lift it.
inline constexpr std::string_view kManagerPinNeededText = "Devam etmek için yönetici PIN kodu gereklidir.";

enum class PinOverride { NotGiven, Allowed, Refused };
// A sale over a limit and the PIN given with it (none: NotGiven), judged
// against the PIN configured now.
PinOverride judge_manager_pin(std::optional<std::string_view> given);

}  // namespace pelvaro::customers
