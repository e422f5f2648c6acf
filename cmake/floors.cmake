# Floors: a folder of code that may use only itself and the floors it names as below it.
#
# lumetra_floor(NAME FOLDER folder [BELOW floor...] [SOURCES file...])
#   makes the library lumetra_NAME from the .cpp files of FOLDER (and its subfolders), linked
#   PUBLIC to the floors below, and fails the build when a file of FOLDER includes a header
#   of this project from any folder other than its own and those below it (the floors below
#   bring their own floors below along). A header-only floor becomes an INTERFACE library.
#   SOURCES adds files that are not in the folder (generated ones).
#
# Every floor target is listed in the global property LUMETRA_FLOORS, in the order made.
#
# Platform files: a floor's windows/ folder holds what the floor does differently on
# Windows. Building for Windows, windows/NAME.cpp takes the place of the NAME.cpp beside
# the folder (the same interface, another system underneath); on every other system the
# windows/ folder is left out.

function(lumetra_platform_sources out)
  set(kept)
  foreach(source IN LISTS ARGN)
    get_filename_component(folder ${source} DIRECTORY)
    get_filename_component(name ${source} NAME)
    get_filename_component(folder_name ${folder} NAME)
    if(folder_name STREQUAL "windows")
      if(WIN32)
        list(APPEND kept ${source})
      endif()
    elseif(NOT (WIN32 AND EXISTS ${folder}/windows/${name}))
      list(APPEND kept ${source})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

function(lumetra_floor name)
  cmake_parse_arguments(PARSE_ARGV 1 floor "" "FOLDER" "BELOW;SOURCES")
  if(NOT floor_FOLDER)
    message(FATAL_ERROR "lumetra_floor(${name}): FOLDER is required")
  endif()
  set(target lumetra_${name})
  set(check ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_floor_includes.cmake)
  set(folder ${PROJECT_SOURCE_DIR}/${floor_FOLDER})

  # What this floor may include: its own folder and everything its floors below may include.
  set(allowed ${floor_FOLDER})
  set(below_targets)
  foreach(below IN LISTS floor_BELOW)
    if(NOT TARGET lumetra_${below})
      message(FATAL_ERROR "lumetra_floor(${name}): floor '${below}' must be made before it")
    endif()
    get_target_property(below_allowed lumetra_${below} LUMETRA_FLOOR_ALLOWED)
    list(APPEND allowed ${below_allowed})
    list(APPEND below_targets lumetra_${below})
  endforeach()
  list(REMOVE_DUPLICATES allowed)

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  lumetra_platform_sources(sources ${sources})
  list(APPEND sources ${floor_SOURCES})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${below_targets} PRIVATE lumetra_warnings)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${below_targets})
  endif()
  set_target_properties(${target} PROPERTIES LUMETRA_FLOOR_ALLOWED "${allowed}")
  set_property(GLOBAL APPEND PROPERTY LUMETRA_FLOORS ${target})

  # The include check runs whenever a file of the floor changes, before the floor compiles.
  file(GLOB_RECURSE checked CONFIGURE_DEPENDS ${folder}/*.h ${folder}/*.cpp)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_includes.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} "-DROOT=${PROJECT_SOURCE_DIR}" "-DFOLDER=${floor_FOLDER}"
            "-DALLOWED=${allowed}" "-DSTAMP=${stamp}" "-DWINDOWS=${WIN32}" -P ${check}
    DEPENDS ${checked} ${check}
    COMMENT "Checking that ${floor_FOLDER} includes only the floors below it"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()
