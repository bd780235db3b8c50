#pragma once
namespace pelvaro::core {
// pelvaro-cli [--db PATH] migrate | commands | call NAME [JSON | -] | serve [--seconds N]
// `call NAME -` reads the JSON argument from standard input.
int cli_main(int argc, char** argv);
}
