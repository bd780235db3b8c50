// pelvaro-pos: the desktop program.
#include "shell/desktop/desktop_main.hpp"

int main(int argc, char** argv) {
  return pelvaro::shell::desktop_main(argc, argv, pelvaro::shell::embedded_asset_table());
}
