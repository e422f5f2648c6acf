/*
 * Loads one .cube file and prints its size and title, leaving a load failure to reach main, which
 * turns it into exit status 2.
 */
#include <iostream>

#include "app/files/text_encoding.h"
#include "cli/cli_support.h"
#include "cli/commands.h"

namespace lumetra::cli {

int lutCommand(std::vector<std::string> arguments) {
    if (arguments.size() != 2 || arguments[0] != "check") throw UsageError("usage: lut check FILE.cube");
    const LoadedLut loaded = loadLutFile(pathFromUtf8(arguments[1]));
    std::cout << "size: " << loaded.lut->size << '\n' << "title: " << terminalText(loaded.lut->title) << '\n';
    return kExitOk;
}

}  // namespace lumetra::cli
