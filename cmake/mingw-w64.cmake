# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix).
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# Builds the parts without Qt (storage, command layer, driver, updater core) and their tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)

# Only the cross compiler's own tree: Linux headers and CMake packages (nlohmann-json's config
# adds /usr/include, which would pull glibc headers in) stay out.
set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The .exe files carry the C and C++ runtime and winpthreads, so they run without extra DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest and gtest discovery run the programs through Wine.
find_program(NOLVARA_WINE NAMES wine64 wine)
if(NOLVARA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NOLVARA_WINE})
endif()
