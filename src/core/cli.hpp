#pragma once
namespace pelvaro::core {
// pelvaro-cli [--db PATH] migrate | commands | call NAME [JSON] | serve [--seconds N]
int cli_main(int argc, char** argv);
}
