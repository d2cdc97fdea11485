#pragma once

#include <string>
#include <string_view>

namespace folivex {

// What follows the program's own name in `command_line`, as Windows hands a command line to a
// program (GetCommandLineW), unchanged: a program started with it sees the same arguments.
// The name ends at its closing quote when it starts with one (no escapes inside), else at the
// first space or tab.
std::wstring arguments_after_program(std::wstring_view command_line);

// The command line that starts `program` with `arguments` (already quoted as the caller's were).
std::wstring command_line_for(std::wstring_view program, std::wstring_view arguments);

}  // namespace folivex
