#include <windows.h>

#include <string>

#include "core/os_error_win32.h"
#include "images/shared_library.h"

namespace folivex {

SharedLibrary SharedLibrary::load(const std::filesystem::path& path) {
  // The library's own folder and the system's for its dependencies; never the current folder
  // or PATH.
  HMODULE handle = LoadLibraryExW(
      path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (!handle) {
    const DWORD code = GetLastError();
    const std::string reason = system_message(code);
    throw LibraryLoadError(reason.empty() ? "error " + std::to_string(code) : reason);
  }
  return SharedLibrary(handle);
}

void* SharedLibrary::symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(_handle), name));
}

std::filesystem::path module_folder() {
  std::wstring program(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (length == 0) {
      throw LibraryLoadError("プログラムの場所が分かりません: " + system_message(GetLastError()));
    }
    if (length < program.size()) {
      program.resize(length);
      break;
    }
    program.resize(program.size() * 2);
  }
  // The zip keeps the program, its modules and their DLLs in one folder.
  return std::filesystem::path(program).parent_path();
}

}  // namespace folivex
