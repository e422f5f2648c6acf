#pragma once
// The name of a temporary file that a save writes before it takes the destination's name.

#include <string>

namespace lumetra {

// "lmt" and six random letters or digits: unlike the system's counter-based temporary
// names, another program saving into the same folder cannot walk the same sequence.
std::string temporaryFileName();

}  // namespace lumetra
