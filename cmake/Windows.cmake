# The Windows build: cross-compiled with MinGW-w64 (cmake --preset win32 or
# win64, toolchains in cmake/toolchains) and tested under wine. No Qt here.

set(KX_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows (Debian: googletest)")
set(KX_HOST_SIM "" CACHE FILEPATH "A kx4860-sim built for this machine; empty: build one here")

# Windows programs run in this wine session: ctest starts and stops it with
# the wine fixture, other runs get one of their own (scripts/wine-run.sh).
set(KX_WINE_SESSION ${CMAKE_BINARY_DIR}/wine)
set(KX_WINE_RUN ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KX_WINE_RUN} --session ${KX_WINE_SESSION})

find_program(KX_OBJDUMP NAMES ${CMAKE_OBJDUMP} objdump REQUIRED)
find_program(KX_NM NAMES ${CMAKE_NM} nm REQUIRED)

# kx_add_windows_dll(<name> DEF <file.def> SOURCES ...): a DLL named
# <name>.dll whose exports are the .def file's undecorated names. On 32-bit
# the .def names match the __stdcall _Name@N symbols by the linker's
# stdcall fixup, which is asked for so that it stays silent.
function(kx_add_windows_dll name)
  cmake_parse_arguments(D "" "DEF" "SOURCES" ${ARGN})
  add_library(${name} SHARED ${D_SOURCES} ${D_DEF})
  set_target_properties(${name} PROPERTIES PREFIX "")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(${name} PRIVATE LINKER:--enable-stdcall-fixup)
  endif()
endfunction()

# kx_check_pe(<target> [EXPORTS name...]): a test that the binary imports
# system DLLs only and, when EXPORTS are given, exports exactly those names.
# On 32-bit write each export as Name@N, N the bytes of its arguments: the
# check then also proves the function is __stdcall (cmake/CheckPe.cmake).
function(kx_check_pe target)
  cmake_parse_arguments(C "" "" "EXPORTS" ${ARGN})
  add_test(NAME ${target}_pe_check
    COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:${target}> -DOBJDUMP=${KX_OBJDUMP} -DNM=${KX_NM}
            "-DEXPORTS=${C_EXPORTS}" -P ${CMAKE_SOURCE_DIR}/cmake/CheckPe.cmake)
endfunction()

# CLI11 and nlohmann-json are header-only Debian packages in /usr/include,
# which the toolchain hides, and rightly: the rest of it is Linux's. A folder
# of links to just their headers serves the cross build.
set(KX_HEADER_ONLY_SOURCE /usr/include CACHE PATH "Where CLI11 (CLI/) and nlohmann-json (nlohmann/) are")
function(kx_header_only target folder header package)
  set(dir ${CMAKE_BINARY_DIR}/header-only)
  if(NOT EXISTS ${KX_HEADER_ONLY_SOURCE}/${folder}/${header})
    message(FATAL_ERROR "${KX_HEADER_ONLY_SOURCE}/${folder}/${header} is missing: install ${package}")
  endif()
  file(MAKE_DIRECTORY ${dir})
  file(CREATE_LINK ${KX_HEADER_ONLY_SOURCE}/${folder} ${dir}/${folder} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${dir})
endfunction()
kx_header_only(CLI11::CLI11 CLI CLI.hpp libcli11-dev)
kx_header_only(nlohmann_json::nlohmann_json nlohmann json.hpp nlohmann-json3-dev)

# The program's resources (icon, manifest, version) go through windres.
enable_language(RC)

add_subdirectory(qlan)
add_subdirectory(link)
add_subdirectory(forms)
add_subdirectory(app)
add_subdirectory(cli)
add_subdirectory(sim)
if(KX_BUILD_BENCH)
  add_subdirectory(bench/windows)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackage.cmake)

if(NOT KX_BUILD_TESTS)
  return()
endif()
enable_testing()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# GoogleTest is not ours: a warning in it does not stop the build.
block()
  set(CMAKE_COMPILE_WARNING_AS_ERROR OFF)
  add_subdirectory(${KX_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endblock()

# The UDP peer of the tests runs on this machine, so it is built for it.
if(KX_HOST_SIM)
  set(KX_HOST_SIM_PROGRAM ${KX_HOST_SIM})
else()
  include(ExternalProject)
  set(KX_HOST_SIM_PROGRAM ${CMAKE_BINARY_DIR}/host-sim/bin/kx4860-sim)
  ExternalProject_Add(host_sim
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/cmake/host-sim
    BINARY_DIR ${CMAKE_BINARY_DIR}/host-sim
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DKX_SOURCE_DIR=${CMAKE_SOURCE_DIR}
               -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
    # One job: the outer build already runs two.
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --parallel 1
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${KX_HOST_SIM_PROGRAM})
endif()

add_subdirectory(tests/windows)
