#include "app/desktop/program_options.h"

namespace lumetra::desktop {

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
        } else if (a == "--obs-output") {
            o.openObsOutput = true;
        } else if (a == "--input") {
            if (o.input) return fail("give --input once");
            if (i + 1 >= arguments.size()) return fail("--input needs a file name, or - for standard input");
            o.input = arguments[++i];
        } else {
            return fail("unknown argument \"" + a + "\"");
        }
    }
    if (o.demo && o.input) return fail("--demo and --input cannot be combined");
    return parsed;
}

std::string programUsage() {
    return "usage: lumetra [--demo | --input FILE|-] [--obs-output]\n"
           "\n"
           "  --demo         show the built-in moving test scene instead of a camera\n"
           "  --input FILE   use a YUV4MPEG2 file (or - for standard input) as the camera,\n"
           "                 played at its frame rate, for example:\n"
           "                 ffmpeg -i clip.mp4 -f yuv4mpegpipe - | lumetra --input -\n"
           "  --obs-output   open the OBS output window at start\n"
           "  --help         this text\n"
           "  --version      the program's version\n";
}

}  // namespace lumetra::desktop
