# Every compiler-specific flag of the project lives here.
option(RAVKIT_WERROR "Treat warnings as errors" ON)
option(RAVKIT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer (native only)" OFF)
option(RAVKIT_FUZZ "Build the libFuzzer targets (clang, native only)" OFF)

function(ravkit_flags target)
  if(MSVC)
    # Sources are UTF-8; narrow literals are stored in GBK like every text of the program.
    target_compile_options(${target} PRIVATE /W4 /source-charset:utf-8 /execution-charset:.936 /permissive-)
    if(RAVKIT_WERROR)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
      $<$<AND:$<BOOL:${WIN32}>,$<CONFIG:MinSizeRel,Release>>:-ffunction-sections -fdata-sections>)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-finput-charset=UTF-8 -fexec-charset=GBK>)
    endif()
    # clang (the fuzz build) only stores literals as UTF-8; the fuzz targets account for that.
    if(RAVKIT_FUZZ AND NOT WIN32)
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
      target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
    if(RAVKIT_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
    if(RAVKIT_SANITIZE AND NOT WIN32)
      target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
      target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
  endif()
  if(WIN32 AND NOT MSVC)
    # No code of these programs catches an exception or asks for a type at run time: without
    # exception tables and type information the exes carry only what they run.
    target_compile_options(${target} PRIVATE -fno-asynchronous-unwind-tables
      $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
  endif()
  if(WIN32)
    target_compile_definitions(${target} PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
  endif()
endfunction()

# No runtime DLLs beside the exe.
function(ravkit_static_runtime target)
  if(MSVC)
    set_property(TARGET ${target} PROPERTY MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
  else()
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
      $<$<CONFIG:MinSizeRel,Release>:-s -Wl,--gc-sections>)
    # The runtime's end-of-program paths without their console report (see the file).
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/LeanRuntime.cpp)
  endif()
endfunction()

# Resource scripts are UTF-8, like the sources.
if(MINGW)
  set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -c 65001")
endif()

# What Windows reads in a shipped program's header: loaded at a random address (with its
# relocations kept), data pages not executable, and aware of Remote Desktop sessions (without it a
# Remote Desktop server runs the program under a compatibility layer that gives it a per-user copy
# of the Windows folder and its INI files). Stated here rather than left to the linker's defaults,
# which differ between toolchains and versions.
function(ravkit_shipped_exe target)
  if(MSVC)
    target_link_options(${target} PRIVATE /DYNAMICBASE /NXCOMPAT /TSAWARE)
  else()
    target_link_options(${target} PRIVATE -Wl,--dynamicbase -Wl,--nxcompat -Wl,--tsaware)
  endif()
endfunction()

# The programs' entry is wWinMain, through the runtime's wide start (-municode), so that not even
# the runtime reads the start-up information through the system's code page. MSVC picks the wide
# start by the entry's name.
function(ravkit_wide_entry target)
  if(NOT MSVC)
    target_link_options(${target} PRIVATE -municode)
  endif()
endfunction()
