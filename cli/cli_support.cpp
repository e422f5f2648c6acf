/*
 * Holds what the commands share: taking options out of the argument list, loading photos and
 * styles with their warnings sent to standard error, and applying PATH=VALUE settings. The option
 * helpers remove what they recognise, so whatever remains afterwards is for the command to judge.
 * A malformed command line raises UsageError, while a well-formed setting that cannot be applied
 * raises InputError.
 */
#include "cli/cli_support.h"

#include <charconv>
#include <iostream>

#include "app/files/file_error.h"
#include "app/files/text_encoding.h"
#include "app/texts/fixed_texts.h"
#include "app/texts/grade_texts.h"
#include "engine/style/setting_paths.h"

namespace lumetra::cli {

std::string describe(const GradeFileError& error) {
    // A kind outside the known range gets the general text instead of being used to look one up.
    const bool known = error.kind >= 0 && error.kind <= GradeFileError::invalidLut;
    std::string text = known ? lumetra::text(kGradeEnglish, fileErrorText(error.kind)) : "File error.";
    if (!error.detail.empty()) text += " " + error.detail;
    return text;
}

std::string describe(const PhotoError& error) {
    return error.detail.empty() ? std::string(error.what()) : std::string(error.what()) + " " + error.detail;
}

PhotoInput decodePhotoReporting(const std::filesystem::path& path) {
    PhotoInput photo = decodePhoto(path);
    for (const std::string& warning : photo.warnings) printWarnings({inFile(path, warning)});
    return photo;
}

LoadedStyle loadStyleReporting(std::string_view style) {
    LoadedStyle loaded = loadStyleArgument(style);
    printWarnings(loaded.warnings);
    // A style that names a LUT but came without one is still returned, with a warning; the caller
    // then finds loaded.lut empty.
    if (loaded.document.style.lut && !loaded.lut) {
        printWarnings({std::string(lumetra::text(kGradeEnglish, GradeText::missingLut)) + fixed_texts::kSeparator +
                       loaded.document.style.lut->file});
    }
    return loaded;
}

std::pair<std::string, std::string> splitAssignment(std::string_view argument) {
    const std::size_t equals = argument.find('=');
    // Only the first equals sign splits, so "a=b=c" gives "a" and "b=c". An empty value, as in
    // "tint=", passes here, but an empty path, as in "=5", does not.
    if (equals == std::string_view::npos || equals == 0) {
        throw UsageError("expected PATH=VALUE, got \"" + std::string(argument) + "\"");
    }
    return {std::string(argument.substr(0, equals)), std::string(argument.substr(equals + 1))};
}

std::vector<std::string> takeOptionValues(std::vector<std::string>& arguments, std::string_view name) {
    std::vector<std::string> values;
    // The index moves only past arguments that stay. After a pair is erased the next argument
    // slides into the same position, so "--set a=1 --set b=2" yields both values in order, both
    // found at index 0.
    for (std::size_t i = 0; i < arguments.size();) {
        if (arguments[i] != name) {
            ++i;
            continue;
        }
        if (i + 1 >= arguments.size()) throw UsageError(std::string(name) + " needs a value");
        // The value is taken whatever it looks like, even with a leading dash; that is how "-o -"
        // can name standard output.
        values.push_back(arguments[i + 1]);
        arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                        arguments.begin() + static_cast<std::ptrdiff_t>(i + 2));
    }
    return values;
}

std::filesystem::path takeOutput(std::vector<std::string>& arguments, bool required) {
    std::vector<std::string> outputs = takeOptionValues(arguments, "-o");
    // Both spellings go into one list, so "-o a --output b" counts as two outputs and is refused.
    for (std::string& value : takeOptionValues(arguments, "--output")) outputs.push_back(std::move(value));
    if (outputs.size() > 1) throw UsageError("give one output file");
    if (outputs.empty()) {
        if (required) throw UsageError("missing -o OUTPUT");
        return {};
    }
    // An empty path is the answer for an optional output that was not given, so an empty name
    // typed by the user must not come back looking the same.
    if (outputs.front().empty()) throw UsageError("the output file name is empty");
    return pathFromUtf8(outputs.front());
}

// Writes control characters as visible escapes, so that text taken from files or arguments cannot
// move the cursor or change colours when printed. Newline and tab are kept.
std::string terminalText(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Zero stands in after the last byte, so a final 0xC2 matches no pair and is copied as it
        // is.
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
            // The two halves of the byte become hex digits: escape, 0x1B, prints as \x1B.
            out.append("\\x").append(1, kHex[c >> 4]).append(1, kHex[c & 0xF]);
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {  // U+0080..U+009F in UTF-8
            out.append("\\u00").append(1, kHex[next >> 4]).append(1, kHex[next & 0xF]);
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void printWarnings(const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) std::cerr << "warning: " << terminalText(warning) << '\n';
}

// Applies the settings in the order given, changing the style and the scene in place. A failure
// part way throws and leaves the earlier settings applied, so the caller should not go on to use
// either object.
void applyAssignments(LoadedStyle& loaded, plab::style::SceneCorrection& scene,
                      const std::vector<std::string>& assignments, SceneSettings sceneSettings) {
    std::vector<std::pair<std::string, std::string>> pairs;
    // Every argument is split before any is applied, so a malformed one is reported while the
    // style is still untouched.
    for (const std::string& assignment : assignments) pairs.push_back(splitAssignment(assignment));
    std::vector<std::string> warnings;
    for (const auto& [path, value] : pairs) {
        const bool scenePath = path == "exposure" || path == "temperature" || path == "tint";
        if (scenePath && sceneSettings == SceneSettings::refused) {
            // Warnings gathered from earlier settings are printed before each throw, since the
            // call at the end would not be reached.
            printWarnings(warnings);
            throw InputError("\"" + path + "\" is a scene correction, which this result does not hold");
        }
        if (auto error = plab::style::applyOverride(loaded.document, scene, path, value, warnings)) {
            printWarnings(warnings);
            // A group the style lacks: say what works instead. The commands that refuse scene
            // settings (bake, style set) take their style as the first argument, the others
            // as --style.
            if (error->find(": the style has no ") != std::string::npos) {
                *error += sceneSettings == SceneSettings::refused
                              ? "; start from a style that has them (e.g. 204) or a style file"
                              : "; start from a style that has them (e.g. --style 204) or a style file";
            }
            throw InputError(*error);
        }
    }
    printWarnings(warnings);
}

int wholeNumberOption(std::string_view name, std::string_view text, int min, int max) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing must use up the whole text: "30fps" stops at the "f" and is refused. Empty text, a
    // leading space or plus sign, and a number too large for int are refused as well. Both limits
    // are allowed values.
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        throw UsageError(std::string(name) + " must be a whole number from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", got \"" + std::string(text) + "\"");
    }
    return value;
}

}  // namespace lumetra::cli
