# Fails unless LIBRARY's dynamic symbol table defines exactly the seven face-landmarker calls.
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
  OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "(^|\n)[^ \n]+ [TtDdBbRrVvWwiu]" lines "${table}")
set(found "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\n?([^ ]+) .*" "\\1" name "${line}")
  list(APPEND found ${name})
endforeach()
list(SORT found)
set(expected MpErrorFree MpFaceLandmarkerClose MpFaceLandmarkerCloseResult MpFaceLandmarkerCreate
  MpFaceLandmarkerDetectImage MpImageCreateFromUint8Data MpImageFree)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "libmediapipe.so exports: ${found}\nexpected exactly: ${expected}")
endif()
message(STATUS "exports: ${found}")
