// folivex.com: the console companion of folivex.exe, which cmd and PowerShell run when a user
// types "folivex" (.COM comes before .EXE). folivex.exe is a GUI program that a console does
// not wait for; this one runs it with the console's own handles, waits, and gives back its exit
// status. Without arguments it starts the main window and returns.

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/console_command_line.h"
#include "core/os_error_win32.h"

namespace {

// The console's code page before the companion set UTF-8, which folivex.exe writes.
UINT original_code_page = 0;

void restore_code_page() {
  if (original_code_page != 0) SetConsoleOutputCP(original_code_page);
}

// Ctrl+C and closing the console end the companion, and with it (through the job) folivex.exe
// and its workers; the console keeps the user's code page.
BOOL WINAPI on_console_event(DWORD) {
  restore_code_page();
  return FALSE;
}

std::filesystem::path gui_program() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (length == 0) return L"folivex.exe";
    if (length < self.size()) {
      self.resize(length);
      break;
    }
    self.resize(self.size() * 2);
  }
  return std::filesystem::path(self).replace_extension(L".exe");
}

int cannot_start() {
  const std::string reason = folivex::system_message(GetLastError());
  std::fprintf(stderr, "folivex.exe を起動できません: %s\n", reason.c_str());
  restore_code_page();
  return 1;
}

// Every handle of the console is passed on; one that is not there stays absent.
void inherit(HANDLE handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
}

}  // namespace

int main() {
  const std::filesystem::path program = gui_program();
  const std::wstring arguments = folivex::arguments_after_program(GetCommandLineW());
  std::wstring command = folivex::command_line_for(program.wstring(), arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  original_code_page = GetConsoleOutputCP();
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCtrlHandler(on_console_event, TRUE);

  if (arguments.empty()) {
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
      return cannot_start();
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    restore_code_page();
    return 0;
  }

  // Closed when the companion ends in any way, which ends what it started.
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job) SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));

  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  inherit(startup.hStdInput);
  inherit(startup.hStdOutput);
  inherit(startup.hStdError);
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                      nullptr, nullptr, &startup, &process)) {
    return cannot_start();
  }
  if (job) AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  restore_code_page();
  return static_cast<int>(status);
}
