# The AVX2 objects of engine/render/fast and engine/render/exact_avx2 may hand the rest of the program nothing but
# their own entry points. A weak symbol there would be an inline function or template
# instance compiled with AVX2 that the linker may pick for baseline callers too; a C++
# static initializer would run AVX2 code at start-up, before the renderer has checked the
# processor. Either crashes a machine without AVX2, so this check fails the build's tests.
#
# Run with -DNM=<nm> -DOBJECTS=<renderer objects separated by '|'>.
string(REPLACE "|" ";" objects "${OBJECTS}")
set(checked 0)
foreach(object IN LISTS objects)
  if(NOT object MATCHES "/render/(fast|exact_avx2)/")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  execute_process(COMMAND ${NM} --defined-only ${object} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "nm failed on ${object}")
  endif()
  string(REPLACE "\n" ";" lines "${symbols}")
  foreach(line IN LISTS lines)
    # "address type name": weak (W, w, V, v) or unique (u) definitions, except the unwinder's
    # personality reference, which is data.
    if(line MATCHES " [WwVvu] " AND NOT line MATCHES "DW\\.ref\\.__gxx_personality_v0")
      message(FATAL_ERROR "${object}: shared weak symbol: ${line}")
    endif()
    if(line MATCHES "_GLOBAL__sub_I")
      message(FATAL_ERROR "${object}: static initializer: ${line}")
    endif()
  endforeach()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no object of engine/render/fast among the renderer's objects")
endif()
message(STATUS "${checked} AVX2 object(s) export no shared inline code and have no static initializers")
