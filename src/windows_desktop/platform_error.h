#pragma once

#include "core/errors.h"

namespace folivex {

// A window-system facility is missing or one of its calls failed; what() is the platform's
// own account of it (for example that no X display can be reached).
class PlatformError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "PlatformError"; }
};

}  // namespace folivex
