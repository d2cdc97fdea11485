#pragma once

#include <string>
#include <system_error>

namespace folivex {

// The operating system's own account of `error`, as UTF-8 on every platform: under MSVC
// std::error_code::message() gives it in the ANSI code page (CP932 on Japanese Windows).
std::string os_error_message(const std::error_code& error);

}  // namespace folivex
