# Writes OUTPUT: a C++ file defining `std::span<const std::uint8_t> FUNCTION()` in namespace
# NAMESPACE that returns the bytes of INPUT, so a program needs no data files at run time.
# Run with -DINPUT=<file> -DOUTPUT=<file.cpp> -DFUNCTION=<name> -DNAMESPACE=<ns> -DHEADER=<include>.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(name ${INPUT} NAME)
file(WRITE ${OUTPUT} "// Generated from ${name} by embed_file.cmake.
#include \"${HEADER}\"
namespace ${NAMESPACE} {
namespace {
const std::uint8_t kBytes[] = {${bytes}};
}  // namespace
std::span<const std::uint8_t> ${FUNCTION}() { return kBytes; }
}  // namespace ${NAMESPACE}
")
