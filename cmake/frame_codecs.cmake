# The libraries that decode and convert camera frames, as the targets lumetra::turbojpeg
# and lumetra::yuv: Debian's packages on Linux; on Windows the same versions cross-built by
# scripts/windows-deps.sh into build/windows-deps.
if(TARGET lumetra::turbojpeg)
  return()
endif()

if(WIN32)
  set(LUMETRA_WINDOWS_DEPS ${PROJECT_SOURCE_DIR}/build/windows-deps CACHE PATH
      "Where scripts/windows-deps.sh installs libjpeg-turbo and libyuv for Windows")
  foreach(file lib/libturbojpeg.a lib/libyuv.a include/turbojpeg.h include/libyuv.h)
    if(NOT EXISTS ${LUMETRA_WINDOWS_DEPS}/${file})
      message(FATAL_ERROR "${LUMETRA_WINDOWS_DEPS}/${file} is missing: run scripts/windows-deps.sh")
    endif()
  endforeach()
  # Only these two libraries' headers go on the include path (the folder also holds
  # libjpeg's own headers, which the program does not use).
  set(codec_include ${CMAKE_BINARY_DIR}/frame-codecs-include)
  file(MAKE_DIRECTORY ${codec_include})
  file(CREATE_LINK ${LUMETRA_WINDOWS_DEPS}/include/turbojpeg.h ${codec_include}/turbojpeg.h SYMBOLIC)
  file(CREATE_LINK ${LUMETRA_WINDOWS_DEPS}/include/libyuv.h ${codec_include}/libyuv.h SYMBOLIC)
  file(CREATE_LINK ${LUMETRA_WINDOWS_DEPS}/include/libyuv ${codec_include}/libyuv SYMBOLIC)
  add_library(lumetra::turbojpeg STATIC IMPORTED GLOBAL)
  set_target_properties(lumetra::turbojpeg PROPERTIES
    IMPORTED_LOCATION ${LUMETRA_WINDOWS_DEPS}/lib/libturbojpeg.a INTERFACE_INCLUDE_DIRECTORIES ${codec_include})
  add_library(lumetra::yuv STATIC IMPORTED GLOBAL)
  set_target_properties(lumetra::yuv PROPERTIES
    IMPORTED_LOCATION ${LUMETRA_WINDOWS_DEPS}/lib/libyuv.a INTERFACE_INCLUDE_DIRECTORIES ${codec_include})
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET GLOBAL libturbojpeg)
  add_library(lumetra::turbojpeg ALIAS PkgConfig::TURBOJPEG)
  find_path(LIBYUV_INCLUDE_DIR libyuv.h REQUIRED)
  find_library(LIBYUV_LIBRARY yuv REQUIRED)
  add_library(lumetra::yuv UNKNOWN IMPORTED GLOBAL)
  set_target_properties(lumetra::yuv PROPERTIES
    IMPORTED_LOCATION ${LIBYUV_LIBRARY} INTERFACE_INCLUDE_DIRECTORIES ${LIBYUV_INCLUDE_DIR})
endif()
