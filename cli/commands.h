#pragma once
// The lumetra-cli commands. Each takes the arguments after its own name, prints its
// result to standard output, and reports failures as UsageError or InputError (or lets a
// GradeFileError through); main turns those into exit codes.

#include <string>
#include <vector>

namespace lumetra::cli {

int styleCommand(std::vector<std::string> arguments);
int lutCommand(std::vector<std::string> arguments);
int bakeCommand(std::vector<std::string> arguments);
int gradeCommand(std::vector<std::string> arguments);
int autoCommand(std::vector<std::string> arguments);
int facesCommand(std::vector<std::string> arguments);
int cameraCommand(std::vector<std::string> arguments);
int liveCommand(std::vector<std::string> arguments);

}  // namespace lumetra::cli
