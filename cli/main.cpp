// lumetra-cli: the headless side of Lumetra for scripts. Exit status 0 on success,
// 1 for wrong arguments, 2 for bad input or a failed read or write.

#include <iostream>
#include <string>
#include <vector>

#include "app/runtime/allocator_tuning.h"
#include "app/runtime/program_arguments.h"
#include "cli/cli_support.h"
#include "cli/commands.h"

namespace {

// A raw string, so quotes and line breaks print exactly as typed. The text starts right after the
// opening parenthesis to avoid a blank first line, and must not contain a closing parenthesis
// directly followed by a double quote, because that pair ends the literal. The exit statuses it
// lists have to agree with kExitOk, kExitUsage and kExitBadInput.
constexpr const char* kHelp = R"(usage: lumetra-cli COMMAND ...

Styles
  style list                      every built-in style: resource number, a tab, its name
                                  in the interface's language, and a tab and the name
                                  stored in the style where that is another
  style show STYLE                the style as a style file (JSON)
  style get STYLE PATH            one setting as an integer (true/false read as 1/0)
  style set STYLE PATH=VALUE [PATH=VALUE ...] -o OUT.json
                                  changes settings in order and saves the result;
                                  out-of-range values are clamped with a warning
LUTs
  lut check FILE.cube             prints the LUT's size and title, or why it cannot be read
  bake STYLE [--set PATH=VALUE ...] [--size N] -o OUT.cube
                                  bakes the style (and its own LUT) into a .cube file;
                                  N is 2 to 65, 33 by default. Vignette, glow, grain, detail,
                                  skin work and the scene correction depend on the picture
                                  and are left out

Photos (PNG or JPEG, at most 64 megapixels)
  grade IN -o OUT [--style STYLE] [--set PATH=VALUE ...] [--frame N] [--auto]
        [--face [--skin-preview mask|check]]
                                  grades a photo at full resolution; OUT ending in .png or
                                  .jpg/.jpeg picks the format (JPEG at quality 94). Without
                                  --style the default style is used; exposure, temperature
                                  and tint set the scene correction, other PATHs the style.
                                  N seeds grain and dither (0 by default), so the same N
                                  gives the same bytes. --auto applies the auto values of
                                  the photo on top. --face runs the live face work on the
                                  photo: skin protection, zones, undertone and evenness
                                  fitted to its face, and the style's makeup; without a
                                  face it warns and grades without. --skin-preview writes
                                  the skin preview instead (mask: skin tinted pink; check:
                                  grey frame, skin green to red by its shift) and, for
                                  check, prints the skin summary. The source is never
                                  written.
  faces IN [--draw OUT]           prints the face found in a photo as JSON: the face
                                  detector's box (left, top, right, bottom) and score, and
                                  the 478 face-mesh points in pixels, [x, y] each, in mesh
                                  order; --draw also writes the photo with the box, the
                                  points and the tracker's landmark groups drawn on it
  auto IN [IN ...] [--style STYLE] [-o OUT.json]
                                  treats each photo as one camera frame and prints the
                                  auto-correction values by setting path (only those it
                                  sets), neutralShare, exposureStops, and changesStyle
                                  (whether they would move a slider of STYLE)

Cameras
  camera list [--demo | --input FILE|-]
                                  every camera: its id, a tab, its name, then its modes
                                  ("  1280x720 @ 30/1 fps"), largest and fastest first
  live [--camera ID | --demo [--every-frame] | --input FILE|- [--realtime] [--loop]] [--mode WxH[@RATE]]
       [--style STYLE] [--set PATH=VALUE ...] [--frames N | --seconds S]
       [--format y4m|rgb24] -o OUT|-
                                  runs the live camera path without a window and writes
                                  every graded frame, in order, as YUV4MPEG2 (4:2:0,
                                  BT.709 limited range, the camera's frame rate) or as raw
                                  RGB bytes. Without a source the first camera is used;
                                  --demo is a built-in moving test scene (with
                                  --every-frame each of its frames in turn, as fast as
                                  they are graded, the same on every machine); --input reads a
                                  YUV4MPEG2 file or standard input ("-") frame by frame,
                                  as fast as it can unless --realtime; with --loop a file
                                  starts again at its first frame when it ends (as the
                                  desktop program plays it). It runs until N frames, S
                                  seconds, the end of the input, the program reading
                                  the output closing it, or a failure: a camera that
                                  fails, an input damaged part-way, or a run without a
                                  single frame end with exit 2 and the reason (whole
                                  frames written before are kept). OUT is a file (an
                                  existing one is replaced only once frames were
                                  written), a named pipe or a device such as /dev/null
                                  or a v4l2loopback node (written in place).
                                  The face work runs as in the window: skin work fitted
                                  to the face in view, and the style's makeup.
                                  Status changes go to standard error. A virtual camera:
                                  ... -o - | ffmpeg -f yuv4mpegpipe -i - -f v4l2 /dev/video9

STYLE is a style file, or a built-in style by resource number (200 to 211) or by any of its
names: the one stored in it or the one the interface shows in English or Russian ("Amber
Room", "standard", "Кино 303"), letter case and surrounding spaces ignored. A file that
exists wins over a built-in name. A STYLE that names nothing is an error that lists the
built-in styles.

PATH names one setting inside the style: contrast, toning.shadowsHue, hsl.red.h,
zones.skin.exposure, grain.forStream, makeup.lips.strength, ... VALUE is of the setting's
kind: a whole number, true or false (or 1 or 0, as "style get" prints them), or [r, g, b]
for a colour such as makeup.lips.color. Any other value is an error and nothing is written.

Every OUT is written whole or not at all: an OUT that is a symbolic link writes the file
it names (the link stays), a replaced file keeps its permissions, and a read-only one is
refused. A damaged photo that still decodes (a JPEG cut short) is used with a warning
naming the file and the decoder's words; one that does not decode is an error.

Exit status: 0 success, 1 wrong arguments, 2 bad input or a failed read or write.
Errors and warnings go to standard error; errors name the file or setting and the reason.
)";

// Picks the command by its first argument and hands it the rest, so the program's own name must
// already be gone from the list. For example {"lut", "check", "a.cube"} calls lutCommand with
// {"check", "a.cube"}, which is why each command counts its arguments without its own name. The
// command's return value becomes the exit status; failures leave as exceptions for main to
// translate.
int run(std::vector<std::string> arguments) {
    using namespace lumetra::cli;
    // Has to come before front(), which is undefined on an empty vector. Running the program bare
    // therefore ends with exit status 1 and the pointer to the help.
    if (arguments.empty()) throw UsageError("missing command");
    // A copy, not a reference: erasing the first element shifts the others down, so a reference
    // would then name the next argument.
    const std::string command = arguments.front();
    arguments.erase(arguments.begin());
    // The bare word counts only as the command itself, while main looks for the dashed forms
    // anywhere. "style help" therefore reaches styleCommand with "help" as its argument.
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kHelp;
        return kExitOk;
    }
    // Names match exactly, letter case included. Moving the vector lets the command own it and
    // strip options from it; each branch returns at once, so the emptied vector is not read again
    // by a later comparison.
    if (command == "style") return styleCommand(std::move(arguments));
    if (command == "lut") return lutCommand(std::move(arguments));
    if (command == "bake") return bakeCommand(std::move(arguments));
    if (command == "grade") return gradeCommand(std::move(arguments));
    if (command == "auto") return autoCommand(std::move(arguments));
    if (command == "faces") return facesCommand(std::move(arguments));
    if (command == "camera") return cameraCommand(std::move(arguments));
    if (command == "live") return liveCommand(std::move(arguments));
    // Quotes the user's own text unescaped; main escapes the whole message when it prints it.
    throw UsageError("unknown command \"" + command + "\"");
}

}  // namespace

// Sets up the process, answers a help request, then runs the command and maps each kind of failure
// to an exit status. Errors go to standard error, so standard output carries only results and can
// be piped.
int main(int argc, char** argv) {
    using namespace lumetra::cli;
    lumetra::keepFrameBuffersAllocated();
    // Named so that it lives until main returns; a temporary would be destroyed at the end of this
    // statement. Declaring it outside the try block also keeps it alive while the handlers below
    // print their messages.
    const lumetra::Utf8Console console;
    std::vector<std::string> arguments = lumetra::programArguments(argc, argv);
    // Help wins wherever it stands, so "grade in.png --help" prints the text with status 0 and
    // grades nothing. This holds even where the word would be an option's value or a file name; a
    // file called -h has to be given as ./-h.
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            std::cout << kHelp;
            return kExitOk;
        }
    }
    // The handlers are tried from top to bottom, so the one for std::exception must stay last.
    // UsageError and InputError both derive from it through std::runtime_error; placed first, it
    // would take them too, and wrong arguments would exit with 2 instead of 1.
    try {
        return run(std::move(arguments));
    } catch (const UsageError& error) {
        // The message may quote an argument or text out of a file, so it is escaped before it
        // reaches the terminal. Only the variable part goes through terminalText. Line feeds
        // survive it, which keeps messages of several lines readable.
        std::cerr << "lumetra-cli: " << terminalText(error.what()) << "\nTry \"lumetra-cli --help\".\n";
        return kExitUsage;
    } catch (const InputError& error) {
        // No pointer to the help here: the arguments were well formed and the trouble lies in the
        // input, or in reading or writing it.
        std::cerr << "lumetra-cli: " << terminalText(error.what()) << '\n';
        return kExitBadInput;
    } catch (const lumetra::GradeFileError& error) {
        // describe joins the interface's text for the error with its detail, and the escaping is
        // applied to the joined result, so a detail quoted from a file is covered as well.
        std::cerr << "lumetra-cli: " << terminalText(describe(error)) << '\n';
        return kExitBadInput;
    } catch (const lumetra::PhotoError& error) {
        std::cerr << "lumetra-cli: " << terminalText(describe(error)) << '\n';
        return kExitBadInput;
    } catch (const std::exception& error) {
        // Catches what the commands did not translate themselves, such as std::bad_alloc or a
        // std::filesystem error, so that it still ends with a message and status 2 rather than
        // terminating the program.
        std::cerr << "lumetra-cli: " << terminalText(error.what()) << '\n';
        return kExitBadInput;
    }
}
