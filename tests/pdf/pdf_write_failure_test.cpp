// The reason a PDF cannot be written reaches the user, and a page file outlives a kill whole or
// not at all. POSIX only: a file size limit stands in for a full disk, which a test cannot make,
// and its signal for a kill in the middle of a write.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/models.h"
#include "core/paths.h"
#include "pdf/page_png.h"
#include "pdf/pdf_builder.h"
#include "support/temp_folder.h"
#include "support/test_images.h"
#include "support/vips_images.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;

// Lowers the process's file size limit while it lives; a write past it fails with EFBIG
// instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &_saved);
    _handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = _saved;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &_saved);
    std::signal(SIGXFSZ, _handler);
  }

 private:
  rlimit _saved{};
  void (*_handler)(int) = nullptr;
};

TEST(PdfWriteFailure, NamesTheDestinationAndTheSystemsReason) {
  const test_support::TempFolder folder;
  start_test_images();
  // Noise, which compresses to about its own size: the PDF passes the limit in the page data.
  std::vector<unsigned char> noise(300 * 300 * 3);
  std::uint32_t state = 1;
  for (unsigned char& byte : noise)
    byte = static_cast<unsigned char>((state = state * 1664525 + 1013904223) >> 24);
  const fs::path page = folder / "page.png";
  vips::VImage::new_from_memory(noise.data(), noise.size(), 300, 300, 3, VIPS_FORMAT_UCHAR)
      .write_to_file(page.string().c_str());
  const fs::path destination = folder / "cap_output.pdf";
  test_support::write_bytes(destination, "old PDF");
  std::string message;
  {
    const FileSizeLimit limit(64 * 1024);
    try {
      PdfWriter().write(destination, {page});
    } catch (const FileSystemError& error) {
      message = error.what();
    }
  }
  EXPECT_EQ(message,
            "PDFを書き込めません: " + path_to_utf8(destination) + ": " + std::strerror(EFBIG));
  EXPECT_EQ(test_support::read_bytes(destination), "old PDF");
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++files;
  EXPECT_EQ(files, 2) << "the page and the old PDF, no temporary file";
}

// SIGXFSZ, left to its default, ends the process in the middle of the write that passes the
// limit: the page's own name must not hold the part written by then.
TEST(PageKilledWhileWritten, LeavesNoPageFile) {
  const test_support::TempFolder folder;
  const fs::path page = folder / "cap_0001.png";
  const Screenshot shot = test_support::patterned_screenshot(64, 64, 1);
  constexpr rlim_t LIMIT = 100;
  ASSERT_GT(encode_page_png(shot, {0, 64}, DEFAULT_SCREEN_DPI).size(), 2 * LIMIT);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{LIMIT, LIMIT};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      save_page_png(shot, {0, 64}, page, DEFAULT_SCREEN_DPI);
    } catch (...) {
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
  EXPECT_FALSE(fs::exists(page));
}

}  // namespace
}  // namespace folivex
