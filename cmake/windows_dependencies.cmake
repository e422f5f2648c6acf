# What the Windows cross build takes from the Linux system, which has no Windows libraries:
# the header-only nlohmann JSON, and (for the tests) GoogleTest compiled from Debian's
# googletest source package with the same toolchain.

# Only nlohmann's own folder goes on the include path: /usr/include as a whole would put
# glibc's headers in front of mingw-w64's.
set(json_include ${CMAKE_BINARY_DIR}/json-include)
if(NOT EXISTS /usr/include/nlohmann/json.hpp)
  message(FATAL_ERROR "nlohmann JSON not found: install nlohmann-json3-dev (scripts/setup.sh)")
endif()
file(MAKE_DIRECTORY ${json_include})
file(CREATE_LINK /usr/include/nlohmann ${json_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${json_include})

# Its targets carry the names find_package(GTest) gives them on Linux (GTest::gtest_main ...).
function(lumetra_windows_googletest)
  set(source /usr/src/googletest)
  if(NOT EXISTS ${source}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found: install googletest (scripts/setup.sh)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endfunction()

# Google Benchmark for the Windows benchmarks, compiled from Debian's benchmark source
# package, which scripts/bench-windows.sh unpacks into LUMETRA_BENCHMARK_SOURCE.
function(lumetra_windows_benchmark)
  set(LUMETRA_BENCHMARK_SOURCE "" CACHE PATH "Google Benchmark's source folder (scripts/bench-windows.sh)")
  if(NOT EXISTS "${LUMETRA_BENCHMARK_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "Google Benchmark's sources not found in '${LUMETRA_BENCHMARK_SOURCE}': "
                        "the Windows benchmarks are built by scripts/bench-windows.sh")
  endif()
  foreach(option BENCHMARK_ENABLE_TESTING BENCHMARK_ENABLE_INSTALL BENCHMARK_ENABLE_GTEST_TESTS
                 BENCHMARK_ENABLE_WERROR BENCHMARK_INSTALL_DOCS)
    set(${option} OFF CACHE BOOL "" FORCE)
  endforeach()
  add_subdirectory(${LUMETRA_BENCHMARK_SOURCE} ${CMAKE_BINARY_DIR}/benchmark EXCLUDE_FROM_ALL)
endfunction()
