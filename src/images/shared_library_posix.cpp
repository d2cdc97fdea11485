#include <dlfcn.h>

#include <string>
#include <system_error>

#include "core/os_error.h"
#include "core/paths.h"
#include "images/shared_library.h"

namespace folivex {

SharedLibrary SharedLibrary::load(const std::filesystem::path& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    // dlerror names the file first: the caller names it already.
    std::string text = reason ? reason : "dlopen failed";
    const std::string named = path.string() + ": ";
    if (text.starts_with(named)) text.erase(0, named.size());
    throw LibraryLoadError(text);
  }
  return SharedLibrary(handle);
}

void* SharedLibrary::symbol(const char* name) const {
  return dlsym(_handle, name);
}

std::filesystem::path module_folder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    throw LibraryLoadError("プログラムの場所が分かりません: " + os_error_message(error));
  }
  // <prefix>/bin/folivex → <prefix>/lib/folivex, as the package installs it.
  return program.parent_path().parent_path() / path_from_utf8(FOLIVEX_MODULE_DIR);
}

}  // namespace folivex
