/*
 * Turns the argument list into options in one pass from left to right, then checks the rules that
 * involve two options, so --once may stand before or after its --input. The first problem found
 * ends the parse with a message in error, and the options read up to then stay filled in. --help
 * and --version are only recorded here, so a bad argument after them still gives an error.
 */
#include "app/launch/program_options.h"

namespace lumetra::launch {

ParsedOptions parseProgramOptions(const std::vector<std::string>& arguments) {
    ParsedOptions parsed;
    ProgramOptions& o = parsed.options;
    const auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--demo") {
            if (o.demo) return fail("give --demo once");
            o.demo = true;
        } else if (a == "--once") {
            o.once = true;
        } else if (a == "--obs-output") {
            o.openObsOutput = true;
        } else if (a == "--input" || a == "--style" || a == "--lut") {
            // The three options that take a value share this branch: value refers to the field to
            // fill, and a field already filled means the option was repeated.
            std::optional<std::string>& value = a == "--input" ? o.input : a == "--style" ? o.style : o.lut;
            if (value) return fail("give " + a + " once");
            if (i + 1 >= arguments.size()) return fail(a + " needs a value");
            // The next argument is taken as it stands, which lets "-" through as an input.
            // Advancing i keeps the loop from reading it as an option: for "--lut a.cube", i goes
            // from 0 to 1 here and the loop continues at 2.
            value = arguments[++i];
        } else {
            return fail("unknown argument \"" + a + "\"");
        }
    }
    if (o.demo && o.input) return fail("--demo and --input cannot be combined");
    if (o.once && !o.input) return fail("--once goes with --input");
    return parsed;
}

std::string programUsage() {
    return "usage: lumetra [--demo | --input FILE|- [--once]] [--obs-output] [--style STYLE] [--lut FILE.cube]\n"
           "\n"
           "  --demo         show the built-in moving test scene instead of a camera\n"
           "  --input FILE   use a YUV4MPEG2 file (or - for standard input) as the camera,\n"
           "                 played at its frame rate, for example:\n"
           "                 ffmpeg -i clip.mp4 -f yuv4mpegpipe - | lumetra --input -\n"
           "                 A file plays again from its start when it ends; a pipe ends.\n"
           "  --once         play the --input file once and keep its last frame\n"
           "  --obs-output   open the OBS output window at start\n"
           "  --style STYLE  start with a style file, or a built-in style by number (200 to 211)\n"
           "                 or by name in either language (\"Amber Room\", \"standard\")\n"
           "  --lut FILE     start with a .cube LUT\n"
           "  --help         this text\n"
           "  --version      the program's version\n";
}

}  // namespace lumetra::launch
