#include "ui/failure_log.h"

#include <iostream>
#include <typeinfo>

#include "core/errors.h"

namespace folivex {
namespace {

const char* kind_of(const std::exception& failure) {
  if (const auto* error = dynamic_cast<const Error*>(&failure)) return error->kind();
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
