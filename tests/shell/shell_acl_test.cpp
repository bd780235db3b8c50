// Admission of the shell's own operations.
#include <gtest/gtest.h>

#include "shell/shell_acl.hpp"

namespace pelvaro::shell {
namespace {

TEST(ShellAcl, TheResolvedListHoldsTheDefaultSetsOnly) {
  const ShellAcl acl = ShellAcl::resolved();
  // Pins the size of the whole list, so an entry added or dropped fails here even when no case
  // below names it.
  EXPECT_EQ(acl.size(), 92u);
  struct Case {
    std::string op;
    std::string label;
    bool local;
    bool admitted;
  };
  // The listen rows change one input at a time: local "main" passes, while "third", an empty
  // label, or "main" with local false is refused. The TITLE row holds operation names to exact
  // case.
  const std::vector<Case> cases = {
      {"plugin:event|listen", "customer", true, true},
      {"plugin:event|listen", "main", true, true},
      {"plugin:event|unlisten", "customer", true, true},
      {"plugin:event|listen", "third", true, false},
      {"plugin:event|listen", "", true, false},
      {"plugin:event|listen", "main", false, false},
      {"plugin:window|title", "main", true, true},
      {"plugin:window|is_fullscreen", "customer", true, true},
      {"plugin:window|set_fullscreen", "main", true, false},
      {"plugin:window|show", "customer", true, false},
      {"plugin:window|close", "main", true, false},
      {"plugin:window|set_focus", "main", true, false},
      {"plugin:webview|create_webview_window", "main", true, false},
      {"plugin:deep-link|get_current", "main", true, false},
      {"plugin:deep-link|register", "customer", true, false},
      {"plugin:window|TITLE", "main", true, false},
  };
  for (const auto& c : cases) {
    // An empty result means admitted; a value is the refusal text, hence the negation in the check
    // below.
    auto r = acl.admit(c.op, c.label, c.local);
    EXPECT_EQ(!r.has_value(), c.admitted) << c.op << " " << c.label;
    // The refusal names the operation alone, so a wrong label and a non-local caller get the same
    // text.
    if (r) {
      EXPECT_EQ(*r, "Command " + c.op + " not allowed by ACL");
    }
  }
}

TEST(ShellAcl, PluginPrefixMarksShellOperations) {
  EXPECT_TRUE(is_shell_operation("plugin:window|title"));
  EXPECT_FALSE(is_shell_operation("toggle_kiosk_mode"));
  // The prefix match is case-sensitive.
  EXPECT_FALSE(is_shell_operation("Plugin:window|title"));
}

}  // namespace
}  // namespace pelvaro::shell
