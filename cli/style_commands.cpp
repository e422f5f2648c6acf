#include <iostream>

#include "app/files/builtin_styles.h"
#include "app/files/style_argument.h"
#include "app/runtime/ui_language.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "engine/style/setting_paths.h"
#include "engine/style/style_format.h"

namespace lumetra::cli {

namespace {

int list(const std::vector<std::string>& arguments) {
    if (!arguments.empty()) throw UsageError("style list takes no arguments");
    // The number, the name the interface shows in the user's language, and the name stored
    // in the style where it is another.
    const Language language = userInterfaceLanguage();
    for (const BuiltinStyleResource& resource : builtinStyleResources()) {
        const std::string shown = builtinStyleShownName(resource.number, language);
        const std::string stored = loadBuiltinStyle(resource.number).document.name;
        std::cout << resource.number << '\t' << shown;
        if (stored != shown) std::cout << '\t' << stored;
        std::cout << '\n';
    }
    return kExitOk;
}

int show(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) throw UsageError("usage: style show STYLE");
    std::cout << plab::style::serializeStyle(loadStyleReporting(arguments[0]).document);
    return kExitOk;
}

int get(const std::vector<std::string>& arguments) {
    if (arguments.size() != 2) throw UsageError("usage: style get STYLE PATH");
    const LoadedStyle loaded = loadStyleReporting(arguments[0]);
    const std::optional<int32_t> value = plab::style::readSetting(loaded.document, {}, arguments[1]);
    if (!value) throw InputError("\"" + arguments[1] + "\" is not a number or true/false setting of this style");
    std::cout << *value << '\n';
    return kExitOk;
}

int set(std::vector<std::string> arguments) {
    const std::filesystem::path output = takeOutput(arguments, true);
    if (arguments.size() < 2) throw UsageError("usage: style set STYLE PATH=VALUE [PATH=VALUE ...] -o OUT.json");
    for (std::size_t i = 1; i < arguments.size(); ++i) splitAssignment(arguments[i]);  // usage first

    LoadedStyle loaded = loadStyleReporting(arguments[0]);
    plab::style::SceneCorrection scene;
    applyAssignments(loaded, scene, {arguments.begin() + 1, arguments.end()}, SceneSettings::refused);
    writeGradeFile(output, plab::style::serializeStyle(loaded.document));
    return kExitOk;
}

}  // namespace

int styleCommand(std::vector<std::string> arguments) {
    if (arguments.empty()) throw UsageError("style needs a command: list, show, get or set");
    const std::string command = arguments.front();
    arguments.erase(arguments.begin());
    if (command == "list") return list(arguments);
    if (command == "show") return show(arguments);
    if (command == "get") return get(arguments);
    if (command == "set") return set(std::move(arguments));
    throw UsageError("unknown style command \"" + command + "\"");
}

}  // namespace lumetra::cli
