#include "ui/failure_log.h"

#include <iostream>
#include <typeinfo>

#include "core/errors.h"
#include "windows_desktop/platform_error.h"

namespace folivex {
namespace {

const char* kind_of(const std::exception& failure) {
  if (dynamic_cast<const InvalidValueError*>(&failure)) return "InvalidValueError";
  if (dynamic_cast<const FileSystemError*>(&failure)) return "FileSystemError";
  if (dynamic_cast<const TextDecodingError*>(&failure)) return "TextDecodingError";
  if (dynamic_cast<const RunTimeError*>(&failure)) return "RunTimeError";
  if (dynamic_cast<const PlatformError*>(&failure)) return "PlatformError";
  return typeid(failure).name();
}

}  // namespace

void log_failure(const std::string& text, const std::exception& failure) {
  std::cerr << "ERROR folivex: " << text << ": " << kind_of(failure) << ": " << failure.what()
            << std::endl;
}

void log_failure(const std::string& text) {
  std::cerr << "ERROR folivex: " << text << ": unknown failure" << std::endl;
}

void log_warning(const std::string& text) {
  std::cerr << "WARNING folivex: " << text << std::endl;
}

}  // namespace folivex
