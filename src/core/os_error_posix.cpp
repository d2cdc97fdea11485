#include "core/os_error.h"

namespace folivex {

// strerror speaks the locale's encoding, which is UTF-8 wherever this build runs.
std::string os_error_message(const std::error_code& error) {
  return error.message();
}

}  // namespace folivex
