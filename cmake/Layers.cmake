# One library per folder of src/, named ravkit_<folder>. It holds the folder's portable sources in
# every build and its Win32 sources in the Windows builds, and links exactly the folders it builds
# on. A library sees only its own folder and the folders it links: each folder reaches the include
# path through a directory of its own (<build>/layers/<folder>/<folder>, a link to src/<folder>),
# so an include of a folder that is not below it fails to compile.
#   ravkit_layer(<folder> [PORTABLE <files...>] [WINDOWS <files...>] [LINKS <libraries...>])
function(ravkit_layer folder)
  cmake_parse_arguments(L "" "" "PORTABLE;WINDOWS;LINKS" ${ARGN})
  set(target ravkit_${folder})
  set(root ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  set(sources ${L_PORTABLE})
  if(WIN32)
    list(APPEND sources ${L_WINDOWS})
  endif()
  if(sources)
    add_library(${target} STATIC ${sources})
    ravkit_flags(${target})
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${L_LINKS})
  else()
    # Headers only in this build.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
    target_link_libraries(${target} INTERFACE ${L_LINKS})
  endif()
endfunction()

# A library of one object inside a folder, which a test build replaces by linking an object of its
# own that defines the same functions (it then takes precedence over the library's).
#   ravkit_replaceable(<target> <folder> <file> [LINKS <libraries...>])
function(ravkit_replaceable target folder file)
  cmake_parse_arguments(R "" "" "LINKS" ${ARGN})
  add_library(${target} STATIC ${file})
  ravkit_flags(${target})
  target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/layers/${folder})
  target_link_libraries(${target} PUBLIC ${R_LINKS})
endfunction()
