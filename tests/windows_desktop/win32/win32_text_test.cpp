// UTF-16 from Windows to UTF-8, and the messages of failed calls.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/os_error.h"
#include "windows_desktop/win32/win32_text.h"

namespace folivex {
namespace {

TEST(Win32Text, Utf16BecomesUtf8WithUnpairedSurrogatesKept) {
  struct Case {
    std::wstring utf16;
    std::string utf8;
  };
  const Case cases[] = {
      {L"", ""},
      {L"Book 1", "Book 1"},
      {L"Caf\u00e9 \u00fcber",
       "Caf\xC3\xA9 \xC3\xBC"
       "ber"},
      {L"\u672c\u306e\u984c\u540d", "本の題名"},
      {L"\uffff\u0800\u07ff\u0080\u007f", "\xEF\xBF\xBF\xE0\xA0\x80\xDF\xBF\xC2\x80\x7F"},
      // A pair makes one four-byte character; the last one is U+10FFFF.
      {L"\xD834\xDD1E clef", "\xF0\x9D\x84\x9E clef"},
      {L"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
      // Unpaired halves are kept in generalized UTF-8, whatever surrounds them.
      {L"\xD800", "\xED\xA0\x80"},
      {L"\xDFFF", "\xED\xBF\xBF"},
      {L"a\xD800z", "a\xED\xA0\x80z"},
      {L"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80"},  // reversed pair
      {L"\xD800\xD800\xDC00", "\xED\xA0\x80\xF0\x90\x80\x80"},
      {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_from_utf16(c.utf16), c.utf8) << ::testing::PrintToString(c.utf8);
  }
}

TEST(Win32Text, AFailedCallNamesTheCallTheSystemsReasonAndTheCode) {
  SetLastError(ERROR_ACCESS_DENIED);
  const std::string message = last_error("OpenProcess").what();
  EXPECT_EQ(message.rfind("OpenProcess が失敗しました: ", 0), 0u) << message;
  EXPECT_NE(message.find("denied"), std::string::npos) << message;
  EXPECT_TRUE(message.ends_with("（エラー 5）")) << message;

  SetLastError(0xDEADBEEF);  // no system message for it
  EXPECT_EQ(std::string(last_error("SendInput").what()),
            "SendInput が失敗しました（エラー 3735928559）");
}

// The system's own text for an error that std::filesystem reports (a file another program
// holds open), as one line without its closing full stop. Whether it comes as UTF-8 rather
// than in the ANSI code page cannot show here: in the English locale the tests run in, the
// system's texts are ASCII.
TEST(OsErrorMessage, GivesTheSystemsTextAsOneLine) {
  for (const DWORD code :
       {DWORD{ERROR_SHARING_VIOLATION}, DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_DISK_FULL}}) {
    const std::string message =
        os_error_message(std::error_code(int(code), std::system_category()));
    EXPECT_FALSE(message.empty()) << code;
    EXPECT_NE(message, "error " + std::to_string(code));
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
    EXPECT_FALSE(message.ends_with(".") || message.ends_with(" ")) << message;
  }
  EXPECT_NE(os_error_message(std::error_code(int(ERROR_ACCESS_DENIED), std::system_category()))
                .find("denied"),
            std::string::npos);
  EXPECT_EQ(os_error_message(std::error_code(int(0xDEADBEEF), std::system_category())),
            "error " + std::to_string(int(0xDEADBEEF)));
}

}  // namespace
}  // namespace folivex
