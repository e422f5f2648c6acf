#include <iostream>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "engine/lut/bake.h"

namespace lumetra::cli {

int bakeCommand(std::vector<std::string> arguments) {
    const std::filesystem::path output = takeOutput(arguments, true);
    const std::vector<std::string> assignments = takeOptionValues(arguments, "--set");
    const std::vector<std::string> sizes = takeOptionValues(arguments, "--size");
    if (arguments.size() != 1) throw UsageError("usage: bake STYLE [--set PATH=VALUE ...] [--size N] -o OUT.cube");
    if (sizes.size() > 1) throw UsageError("give --size once");
    const int size = sizes.empty() ? plab::lut::kDefaultBakeSize
                                   : wholeNumberOption("--size", sizes.front(), plab::lut::kMinCubeSize,
                                                       plab::lut::kMaxCubeSize);
    for (const std::string& assignment : assignments) splitAssignment(assignment);  // usage first

    LoadedStyle loaded = loadStyleReporting(arguments.front());
    plab::style::SceneCorrection scene;
    applyAssignments(loaded, scene, assignments, SceneSettings::refused);
    // An override may have removed the LUT's effect (lut.amount=0); the baker reads the amount.
    const plab::lut::CubeLut baked = plab::lut::bakeStyle(loaded.document.style, loaded.lut.get(), size);
    writeGradeFile(output, plab::lut::writeCube(baked));
    return kExitOk;
}

}  // namespace lumetra::cli
