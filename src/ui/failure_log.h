#pragma once

#include <exception>
#include <string>

namespace folivex {

// Writes an error-level line to standard error: the fixed text, the failure's kind and its
// message.
void log_failure(const std::string& text, const std::exception& failure);
// The same for a failure of unknown type.
void log_failure(const std::string& text);

// Informational and warning lines to standard error.
void log_info(const std::string& text);
void log_warning(const std::string& text);

}  // namespace folivex
