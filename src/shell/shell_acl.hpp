#pragma once
// Admission of the shell's own operations ("plugin:window|title") that a page
// calls. The program has one capability: the shell's default read-only sets
// for the windows "main" and "customer", local content only. Program
// commands (names without "plugin:") are not looked up here.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace pelvaro::shell {

class ShellAcl {
 public:
  // The access list resolved from the capability.
  static ShellAcl resolved();

  // Nothing when the call may run; else the refusal text
  // "Command {} not allowed by ACL".
  std::optional<std::string> admit(std::string_view operation, std::string_view window_label,
                                   bool local_origin) const;
  std::size_t size() const { return allowed_.size(); }
  bool contains(std::string_view operation) const { return allowed_.contains(std::string(operation)); }

 private:
  std::unordered_set<std::string> allowed_;
};

std::string acl_refusal(std::string_view operation);
bool is_shell_operation(std::string_view name);

}  // namespace pelvaro::shell
