# Resources of Lumetra's Windows programs, compiled by windres into the executables.
#
# lumetra_windows_style_resources(target)
#   The built-in styles as RCDATA resources, numbered by the number that starts each file
#   name in resources/styles ("208-amber-room.json" is resource 208), in a library that
#   every program linking TARGET, directly or through other libraries, takes in whole: a
#   resource object defines no symbols, so the linker would otherwise never take it out of
#   a static library, and the programs read their styles from their own resources.
#
# lumetra_windows_program_resources(target [DESCRIPTION text])
#   What a program shows of itself on Windows: icon 100 (rendered from
#   resources/icons/lumetra.svg in the sizes Explorer, the task bar and the title bar ask
#   for), the application manifest resources/windows/lumetra.manifest as resource 1 of type
#   RT_MANIFEST, and version information with the project's version. DESCRIPTION is the
#   FileDescription that Explorer and the Task Manager show ("Lumetra" unless given).
include_guard(GLOBAL)

# The platform module of mingw-w64's GCC enables windres already; this states the need.
enable_language(RC)

function(lumetra_windows_style_resources target)
  file(GLOB styles CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/styles/*.json)
  list(SORT styles)
  set(script "// The built-in styles, made by cmake/windows_resources.cmake from resources/styles.\n")
  foreach(style IN LISTS styles)
    get_filename_component(name ${style} NAME)
    string(REGEX MATCH "^[0-9]+" number ${name})
    if(NOT number)
      message(FATAL_ERROR "${style}: a built-in style's file name starts with its resource number")
    endif()
    string(APPEND script "${number} RCDATA \"${style}\"\n")
  endforeach()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_styles.rc)
  file(CONFIGURE OUTPUT ${rc} CONTENT "${script}")
  # windres reads the files itself: the object depends on them, not only on the script.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${styles}")

  add_library(${target}_styles STATIC ${rc})
  set_target_properties(${target}_styles PROPERTIES LINKER_LANGUAGE CXX)
  target_link_libraries(${target} PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}_styles>")
endfunction()

# The icon is made once for every program that carries it.
function(lumetra_windows_icon out)
  set(dir ${CMAKE_BINARY_DIR}/windows-icon)
  set(ico ${dir}/lumetra.ico)
  set(${out} ${ico} PARENT_SCOPE)
  if(TARGET lumetra_windows_icon)
    return()
  endif()
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  find_program(MAGICK_CONVERT convert REQUIRED)
  set(svg ${PROJECT_SOURCE_DIR}/resources/icons/lumetra.svg)
  set(commands)
  set(pngs)
  # Small icons in lists and the title bar at 100 % to 250 %, large ones for Explorer.
  foreach(size 16 20 24 32 40 48 64 256)
    list(APPEND commands COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} ${svg} -o ${dir}/${size}.png)
    list(APPEND pngs ${dir}/${size}.png)
  endforeach()
  add_custom_command(OUTPUT ${ico}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    ${commands}
    COMMAND ${MAGICK_CONVERT} ${pngs} ${ico}
    DEPENDS ${svg}
    COMMENT "Rendering the Windows icon"
    VERBATIM)
  add_custom_target(lumetra_windows_icon DEPENDS ${ico})
endfunction()

function(lumetra_windows_program_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 resources "" "DESCRIPTION" "")
  if(NOT resources_DESCRIPTION)
    set(resources_DESCRIPTION "Lumetra")
  endif()
  lumetra_windows_icon(ico)
  set(manifest ${PROJECT_SOURCE_DIR}/resources/windows/lumetra.manifest)

  # A missing part of the version counts as 0 (0.1 is 0.1.0.0).
  set(numbers)
  foreach(part MAJOR MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
      list(APPEND numbers 0)
    else()
      list(APPEND numbers ${PROJECT_VERSION_${part}})
    endif()
  endforeach()
  list(JOIN numbers "," version_numbers)

  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_program.rc)
  file(GENERATE OUTPUT ${rc} CONTENT "// Made by cmake/windows_resources.cmake.
#include <winresrc.h>

100 ICON \"${ico}\"
CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${manifest}\"

VS_VERSION_INFO VERSIONINFO
FILEVERSION ${version_numbers}
PRODUCTVERSION ${version_numbers}
FILEFLAGSMASK VS_FFI_FILEFLAGSMASK
FILEFLAGS 0
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
FILESUBTYPE VFT2_UNKNOWN
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"040904B0\"
    BEGIN
      VALUE \"CompanyName\", \"Lumetra\"
      VALUE \"FileDescription\", \"${resources_DESCRIPTION}\"
      VALUE \"FileVersion\", \"${PROJECT_VERSION}\"
      VALUE \"InternalName\", \"$<TARGET_FILE_BASE_NAME:${target}>\"
      VALUE \"OriginalFilename\", \"$<TARGET_FILE_NAME:${target}>\"
      VALUE \"ProductName\", \"Lumetra\"
      VALUE \"ProductVersion\", \"${PROJECT_VERSION}\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x409, 1200
  END
END
")
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${ico};${manifest}")
  add_dependencies(${target} lumetra_windows_icon)
endfunction()
