#include "windows_desktop/text_case.h"

#include <gtest/gtest.h>

#include <string>

namespace folivex {
namespace {

TEST(LowerCase, MapsEveryLetterAndKeepsEverythingElse) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"Left", "left"},
      {"RIGHT", "right"},
      {"C:\\Program Files\\VIEWER.EXE", "c:\\program files\\viewer.exe"},
      {"ÄÖÜ ÀÉÎ Ÿ", "äöü àéî ÿ"},
      {"ΣΦΩ ДОК ԱԲ", "σφω док աբ"},
      {"ＡＢＣ", "ａｂｃ"},              // full-width letters
      {"𐐀𐐁", "𐐨𐐩"},                      // Deseret, outside the BMP
      {"日本語 123 ß", "日本語 123 ß"},  // no case, or lower already
      // Not well-formed UTF-8: the bytes stay, the letters around them are lowered.
      {"A\xED\xA0\x80Z", "a\xED\xA0\x80z"},
      {"A\xFF\xC3", "a\xFF\xC3"},
      {"\xC3\x84\xC3", "\xC3\xA4\xC3"},
      {"\xE0\x80\x80Q", "\xE0\x80\x80q"},  // overlong
  };
  for (const auto& [text, lowered] : cases) {
    EXPECT_EQ(lower_case(text), lowered) << text;
  }
}

}  // namespace
}  // namespace folivex
