#pragma once
// pelvaro-pos [--automation] [--print-csp DOCUMENT]
//   --automation   lets WebKitWebDriver drive the main window (tests)
//   --print-csp    prints the policy a document is served with, then exits
#include "shell/asset_table.hpp"

namespace pelvaro::shell {
int desktop_main(int argc, char** argv, AssetDescriptor assets);
}
