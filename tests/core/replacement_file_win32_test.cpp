#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/replacement_file.h"
#include "support/temp_folder.h"

namespace folivex {
namespace {

using namespace std::chrono_literals;

// Another program (a virus scanner, say) opens the old file without FILE_SHARE_DELETE for a
// moment, which makes MoveFileExW fail: the replacement waits it out instead of failing.
TEST(ReplacementCommitWin32, TargetOpenedForAMomentIsReplaced) {
  const test_support::TempFolder folder;
  const std::filesystem::path target = folder / "config.csv";
  test_support::write_bytes(target, "old");
  const HANDLE scanner = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
  std::thread release([scanner] {
    std::this_thread::sleep_for(150ms);
    CloseHandle(scanner);
  });
  {
    ReplacementFile temporary(target, ".tmp");
    test_support::write_bytes(temporary.path(), "new");
    EXPECT_NO_THROW(temporary.commit());
  }
  release.join();
  EXPECT_EQ(test_support::read_bytes(target), "new");
}

// A scanner opens the file just written, before it is moved to a name that does not exist yet
// (a first PDF): the move waits it out too, and the finished file is published.
TEST(ReplacementCommitWin32, FileOpenedForAMomentAfterWritingIsPublished) {
  const test_support::TempFolder folder;
  const std::filesystem::path target = folder / "cap_output.pdf";
  std::thread release;
  {
    ReplacementFile temporary(target, ".pdf");
    test_support::write_bytes(temporary.path(), "new");
    const HANDLE scanner = CreateFileW(temporary.path().c_str(), GENERIC_READ, FILE_SHARE_READ,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
    release = std::thread([scanner] {
      std::this_thread::sleep_for(150ms);
      CloseHandle(scanner);
    });
    EXPECT_EQ(temporary.commit_or_beside(), target);
  }
  release.join();
  EXPECT_EQ(test_support::read_bytes(target), "new");
}

}  // namespace
}  // namespace folivex
