# The cross build for Windows puts every executable into bin/ beside the DLLs and Qt plugins they
# load, as the package does, so that Wine runs the program and the tests where they are built.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
file(GLOB FOLIVEX_SDK_DLLS "${FOLIVEX_WINDOWS_SDK_PREFIX}/bin/*.dll")
foreach(dll IN ITEMS libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll zlib1.dll)
  find_file(FOLIVEX_RUNTIME_${dll} ${dll} PATHS /usr/lib/gcc/x86_64-w64-mingw32/12-posix
            /usr/x86_64-w64-mingw32/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  list(APPEND FOLIVEX_SDK_DLLS ${FOLIVEX_RUNTIME_${dll}})
endforeach()
file(COPY ${FOLIVEX_SDK_DLLS} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
foreach(plugin IN ITEMS platforms/qwindows.dll platforms/qoffscreen.dll
                        styles/qwindowsvistastyle.dll)
  get_filename_component(folder ${plugin} DIRECTORY)
  file(COPY "${FOLIVEX_WINDOWS_SDK_PREFIX}/plugins/${plugin}"
       DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${folder})
endforeach()
