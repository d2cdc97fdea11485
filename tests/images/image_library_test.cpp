#include "images/image_library.h"

#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "support/expect_throw.h"

namespace folivex {
namespace {

// A start-up that fails is an error of the call, not the end of the process, and is tried
// again until it succeeds once.
TEST(LibraryStart, AFailureIsAnErrorAndTheNextCallTriesAgain) {
  int attempts = 0;
  LibraryStart library(
      [&attempts]() -> std::string { return ++attempts == 1 ? "g_thread_init failed" : ""; });
  EXPECT_THROW_MSG(library.ensure(), RunTimeError,
                   "画像ライブラリ（libvips）を開始できません: g_thread_init failed");
  library.ensure();
  library.ensure();
  EXPECT_EQ(attempts, 2);
}

// libvips's multi-line accounts become one line with the reason that helps the user.
TEST(ImageErrorReason, OneLineWithTheOperatingSystemsReasonFirst) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"vips2png: unable to write to target target\nunix error: No space left on device\n",
       "No space left on device"},
      {"wbuffer_write: write failed\nunix error: Unknown error -1\nvips2png: unable to write to "
       "target target\n",
       "write failed"},
      {"vipspng: libpng read error\n", "libpng read error"},
      {"VipsForeignLoad: source is not in a known format\n", "source is not in a known format"},
      {"windows error: アクセスが拒否されました。\r\n", "アクセスが拒否されました。"},
      {"  \n", ""},
      {"read_chunk: out of order: IDAT", "out of order: IDAT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(image_error_reason(c.text), c.reason) << c.text;
  }
}

}  // namespace
}  // namespace folivex
