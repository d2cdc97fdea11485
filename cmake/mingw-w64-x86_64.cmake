# Cross-compiles for 64-bit Windows with Debian's mingw-w64 GCC and runs the results under Wine.
# The posix thread model: GCC 12's default win32 model has no std::thread or std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Linked dynamically, an executable needs the compiler's DLLs beside it and Wine ends it with
# exit code 53 before main, printing nothing.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(FOLIVEX_WINE wine)
if(FOLIVEX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FOLIVEX_WINE})
endif()
