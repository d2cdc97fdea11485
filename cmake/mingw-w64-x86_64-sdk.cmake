# The whole program for 64-bit Windows: the mingw-w64 compilers of mingw-w64-x86_64.cmake against
# an SDK prefix with Qt 6 and libvips for Windows (scripts/windows-sdk; scripts/build-windows
# picks one and passes it as FOLIVEX_WINDOWS_SDK_PREFIX).
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)

if(NOT FOLIVEX_WINDOWS_SDK_PREFIX)
  set(FOLIVEX_WINDOWS_SDK_PREFIX "$ENV{FOLIVEX_WINDOWS_SDK_PREFIX}")
endif()
if(NOT IS_DIRECTORY "${FOLIVEX_WINDOWS_SDK_PREFIX}/lib/cmake/Qt6")
  message(FATAL_ERROR "No Windows SDK prefix with Qt 6 in '${FOLIVEX_WINDOWS_SDK_PREFIX}': "
                      "set FOLIVEX_WINDOWS_SDK_PREFIX, or build with scripts/build-windows")
endif()
# try_compile projects see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FOLIVEX_WINDOWS_SDK_PREFIX)
set(ENV{FOLIVEX_WINDOWS_SDK_PREFIX} "${FOLIVEX_WINDOWS_SDK_PREFIX}")
list(APPEND CMAKE_FIND_ROOT_PATH "${FOLIVEX_WINDOWS_SDK_PREFIX}")

# Qt and libvips share libstdc++-6.dll with the program (exceptions and std types cross the
# vips-cpp boundary), so nothing is linked statically; the DLLs go beside the executables.
set(CMAKE_EXE_LINKER_FLAGS_INIT "")

# GCC 12 at -O3 warns of overlaps in inlined std::string copies that cannot happen (GCC bug
# 105329).
set(CMAKE_CXX_FLAGS_INIT -Wno-restrict)

# pkg-config sees only the target's .pc files.
set(ENV{PKG_CONFIG_LIBDIR}
    "${FOLIVEX_WINDOWS_SDK_PREFIX}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# moc, rcc and uic of the host's Qt (qt6-base-dev-tools, the same 6.4.2).
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
