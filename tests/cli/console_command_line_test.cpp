#include "cli/console_command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace folivex {
namespace {

// The arguments reach folivex.exe exactly as the console gave them to folivex.com, quotes and
// backslashes included, whatever form the companion's own name took.
TEST(ConsoleCommandLine, PassesTheArgumentsOnUnchanged) {
  struct Case {
    const wchar_t* line;
    const wchar_t* arguments;
  };
  const Case cases[] = {
      {L"folivex", L""},
      {L"folivex   ", L""},
      {L"folivex --make-pdf C:\\pdfOutput\\captures_1\\",
       L"--make-pdf C:\\pdfOutput\\captures_1\\"},
      {L"\"C:\\Program Files\\Folivex\\folivex.com\" --make-pdf \"D:\\本 1\" --ocr jpn",
       L"--make-pdf \"D:\\本 1\" --ocr jpn"},
      {L"\"C:\\a b\\folivex\"\t--make-pdf x", L"--make-pdf x"},
      {L"folivex.com \"a \\\"quoted\\\" name\"", L"\"a \\\"quoted\\\" name\""},
      {L"\"unclosed folivex --make-pdf", L""},
      {L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.line).size());
    EXPECT_EQ(arguments_after_program(c.line), c.arguments);
  }
}

TEST(ConsoleCommandLine, QuotesTheProgram) {
  EXPECT_EQ(command_line_for(L"C:\\Program Files\\Folivex\\folivex.exe", L"--make-pdf x"),
            L"\"C:\\Program Files\\Folivex\\folivex.exe\" --make-pdf x");
  EXPECT_EQ(command_line_for(L"C:\\F\\folivex.exe", L""), L"\"C:\\F\\folivex.exe\"");
}

}  // namespace
}  // namespace folivex
