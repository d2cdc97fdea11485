#pragma once

#include <exception>
#include <string>

namespace folivex {

// Writes an error-level line to standard error: the fixed text, the failure's kind and its
// message.
void log_failure(const std::string& text, const std::exception& failure);
// The same for a failure of unknown type.
void log_failure(const std::string& text);

// A warning line to standard error; nothing below warnings is written there.
void log_warning(const std::string& text);

}  // namespace folivex
