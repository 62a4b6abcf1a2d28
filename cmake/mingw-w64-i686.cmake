# Cross-builds the Win32 programs for 32-bit Windows with Debian's mingw-w64 (the posix
# thread model: g++-mingw-w64-i686-posix). cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
