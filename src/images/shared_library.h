#pragma once

#include <filesystem>
#include <stdexcept>

namespace folivex {

// Why a shared library could not be loaded: the system's reason, UTF-8.
class LibraryLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A shared library loaded at run time. It stays loaded until the process ends: code and data
// of it may be in use anywhere.
class SharedLibrary {
 public:
  // Loads the library at the absolute `path`, binding all its symbols now, so that one missing
  // shows here and not in the middle of a run. Throws LibraryLoadError.
  static SharedLibrary load(const std::filesystem::path& path);

  // The address of the exported `name`, or null.
  void* symbol(const char* name) const;

 private:
  explicit SharedLibrary(void* handle) : _handle(handle) {}
  void* _handle;
};

// The folder the program's modules are installed in, found from the running executable's own
// path (never the current folder or the environment, which would let outside input choose the
// code loaded): beside it on Windows, lib/folivex beside its bin folder elsewhere. Throws
// LibraryLoadError when the executable's path cannot be had.
std::filesystem::path module_folder();

}  // namespace folivex
