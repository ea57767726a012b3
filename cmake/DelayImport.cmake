# Libraries that are not among the system's known DLLs are loaded at their first use, from the
# system folder only (src/platform/SystemLibraries.h), never found beside the exe: a DLL dropped
# next to a downloaded program would otherwise run inside it. For each such library a delay-import
# library is made from the toolchain's own import library: its exports listed into a .def file,
# then dlltool --output-delaylib.
#
#   ravkit_delay_import(<library> <dll file name>) defines the imported target <library>_delay.

find_program(RAVKIT_NM NAMES ${CMAKE_C_COMPILER_TARGET}-nm i686-w64-mingw32-nm REQUIRED)
find_program(RAVKIT_DLLTOOL NAMES ${CMAKE_C_COMPILER_TARGET}-dlltool i686-w64-mingw32-dlltool REQUIRED)

function(ravkit_delay_import library dll)
  find_library(import_${library} NAMES lib${library}.a ${library} REQUIRED)
  set(def ${CMAKE_BINARY_DIR}/delay/${library}.def)
  set(out ${CMAKE_BINARY_DIR}/delay/lib${library}_delay.a)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DNM=${RAVKIT_NM} -DIMPORT=${import_${library}} -DDLL=${dll} -DDEF=${def}
            -P ${CMAKE_SOURCE_DIR}/cmake/MakeDef.cmake
    COMMAND ${RAVKIT_DLLTOOL} --input-def ${def} --output-delaylib ${out} --dllname ${dll} --kill-at
    DEPENDS ${import_${library}} ${CMAKE_SOURCE_DIR}/cmake/MakeDef.cmake
    COMMENT "delay-import library for ${dll}"
    VERBATIM)
  add_custom_target(${library}_delay_lib DEPENDS ${out})
  add_library(${library}_delay STATIC IMPORTED GLOBAL)
  set_target_properties(${library}_delay PROPERTIES IMPORTED_LOCATION ${out})
  add_dependencies(${library}_delay ${library}_delay_lib)
endfunction()
