/*
 * Copies the arguments after the program's name; the console needs no work here.
 */
#include "app/runtime/program_arguments.h"

namespace lumetra {

std::vector<std::string> programArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

}  // namespace lumetra
