# Cross-building for 64-bit Windows with Debian's mingw-w64 (POSIX threads) and
# a static Qt built for win32-g++. QT_PREFIX is that Qt's folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT QT_PREFIX)
  set(QT_PREFIX "$ENV{QT_PREFIX}")
endif()
# Qt's folder must be inside the find root, or its CMake files are not found.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${QT_PREFIX})
list(APPEND CMAKE_PREFIX_PATH ${QT_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run under Wine.
find_program(WINE_PROGRAM NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-test-runner.sh")
