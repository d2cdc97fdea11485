#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/os_error_win32.h"
#include "images/pe_imports.h"
#include "images/shared_library.h"

namespace folivex {
namespace {

// The library's own folder and the system's for its dependencies; never the current folder
// or PATH.
constexpr DWORD SEARCH = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

// The DLLs that `library` imports and that cannot be loaded from where its own load looks.
std::string missing_imports(const std::filesystem::path& library) {
  std::ifstream in(library, std::ios::binary);
  const std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  std::string missing;
  for (const std::string& name : imported_libraries(image)) {
    const std::filesystem::path beside = library.parent_path() / name;
    std::error_code ignored;
    HMODULE handle = std::filesystem::exists(beside, ignored)
                         ? LoadLibraryExW(beside.c_str(), nullptr, SEARCH)
                         : LoadLibraryExA(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (handle) {
      FreeLibrary(handle);
    } else {
      missing += (missing.empty() ? "" : ", ") + name;
    }
  }
  return missing;
}

}  // namespace

SharedLibrary SharedLibrary::load(const std::filesystem::path& path) {
  HMODULE handle = LoadLibraryExW(path.c_str(), nullptr, SEARCH);
  if (!handle) {
    const DWORD code = GetLastError();
    std::string reason = system_message(code);
    if (reason.empty()) reason = "error " + std::to_string(code);
    // Windows gives the same "module not found" for the library and for a DLL it needs.
    if (code == ERROR_MOD_NOT_FOUND) {
      const std::string missing = missing_imports(path);
      if (!missing.empty()) reason += "（必要なDLLを読み込めません: " + missing + "）";
    }
    throw LibraryLoadError(reason);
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
