#pragma once
// pelvaro-pos [--print-csp DOCUMENT]
//   --print-csp    prints the policy a document is served with, then exits
// A test build (tests/desktop_host) also takes
//   --automation   lets WebKitWebDriver drive the main window
// which the released program refuses.
#include "shell/asset_table.hpp"

namespace pelvaro::shell {

// The switches a build of the program takes besides its own.
struct DesktopBuildSwitches {
  bool automation = false;
};

int desktop_main(int argc, char** argv, AssetDescriptor assets, DesktopBuildSwitches switches = {});

}  // namespace pelvaro::shell
