# 32-bit Windows with MinGW-w64: cmake --preset win32
set(CMAKE_SYSTEM_PROCESSOR x86)
set(KX_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
