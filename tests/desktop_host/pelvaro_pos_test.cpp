// pelvaro-pos-test: pelvaro-pos for the window tests. The same program, built
// with the switch that lets WebKitWebDriver drive the main window
// (--automation); the released program refuses it.
#include "shell/desktop/desktop_main.hpp"

int main(int argc, char** argv) {
  return pelvaro::shell::desktop_main(argc, argv, pelvaro::shell::embedded_asset_table(),
                                      pelvaro::shell::DesktopBuildSwitches{.automation = true});
}
