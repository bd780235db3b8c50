// pelvaro-cli: the headless host.
#include "core/cli.hpp"

int main(int argc, char** argv) { return pelvaro::core::cli_main(argc, argv); }
