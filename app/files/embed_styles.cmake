# Writes OUTPUT: a C++ table of the style files in STYLE_DIR, keyed by the resource
# number that starts each file name ("200-standard.json" is resource 200).
file(GLOB files ${STYLE_DIR}/*.json)
list(SORT files)
set(body "")
set(entries "")
set(index 0)
foreach(path ${files})
  get_filename_component(name ${path} NAME)
  string(REGEX MATCH "^[0-9]+" number ${name})
  file(READ ${path} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "const unsigned char kStyle${index}[] = {${bytes}};\n")
  string(APPEND entries "    {${number}, {reinterpret_cast<const char*>(kStyle${index}), sizeof(kStyle${index})}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT} "// Generated from resources/styles by embed_styles.cmake.
#include \"app/files/builtin_styles.h\"
namespace lumetra {
namespace {
${body}}  // namespace
const std::vector<BuiltinStyleResource>& builtinStyleResources() {
  static const std::vector<BuiltinStyleResource> resources = {
${entries}  };
  return resources;
}
}  // namespace lumetra
")
