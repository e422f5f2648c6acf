#pragma once
// The command line as the programs see it: the arguments after the program's name, in
// UTF-8 on every system, and a console that shows the UTF-8 the programs print.

#include <string>
#include <vector>

namespace lumetra {

// Linux hands over argv unchanged (file names are bytes there). Windows reads the UTF-16
// command line instead of argv, whose narrow form holds only what the console's code page
// can spell, so that every file name arrives intact.
std::vector<std::string> programArguments(int argc, char** argv);

// While alive, what the program prints is the same bytes on every system: UTF-8 text with
// lines ending in "\n", and binary output unchanged. On Windows the console is told to show
// UTF-8 (it would read the bytes in its own code page) and gets its previous setting back
// afterwards, and standard output and error stop turning "\n" into "\r\n". On Linux there
// is nothing to do.
class Utf8Console {
public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    unsigned previousCodePage_ = 0;
};

}  // namespace lumetra
