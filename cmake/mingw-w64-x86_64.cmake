# Cross-builds the Win32 programs for 64-bit Windows with Debian's mingw-w64 (the posix
# thread model: g++-mingw-w64-x86-64-posix). cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
