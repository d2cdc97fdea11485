#include "store/run_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace folivex {
namespace {

TEST(RunLogText, KeepsTheLastRunsAndAddsTheNewOneAtTheEnd) {
  struct Case {
    std::string name;
    std::string log;
    std::size_t kept;
    std::string expected;
  };
  const std::string run = "== new\n  n\n";
  const Case cases[] = {
      {"first run", "", 3, run},
      {"room left", "== a\n  1\n== b\n", 3, "== a\n  1\n== b\n" + run},
      {"full: the oldest goes", "== a\n  1\n== b\n  2\n== c\n", 3, "== b\n  2\n== c\n" + run},
      {"far beyond: only the last", "== a\n== b\n== c\n== d\n", 2, "== d\n" + run},
      {"one kept", "== a\n  1\n", 1, run},
      {"none kept is one", "== a\n  1\n", 0, run},
      {"no closing line break", "== a\n  1", 3, "== a\n  1\n" + run},
      {"text before the first run goes", "junk\n  more\n== a\n", 3, "== a\n" + run},
      {"a file of other text", "nothing of ours", 3, run},
      {"CR LF from an editor", "== a\r\n  1\r\n", 3, "== a\r\n  1\r\n" + run},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(log_with_run(c.log, run, c.kept), c.expected);
  }
}

// Runs written through the file: each under its heading, lines indented so that none reads
// as a heading, a line break inside a line kept out, and the file short after many runs.
TEST(RunLog, WritesTheRunsAndKeepsTheLastFew) {
  const test_support::TempFolder folder;
  const RunLog log(folder / "folivex.log", 2);
  log.add("run 1", {"== looks like a heading"});
  EXPECT_EQ(test_support::read_bytes(log.path()), "== run 1\n  == looks like a heading\n");
  log.add("run 2", {"two\nlines", "ページ"});
  log.add("run 3", {});
  EXPECT_EQ(test_support::read_bytes(log.path()), "== run 2\n  two lines\n  ページ\n== run 3\n");
}

}  // namespace
}  // namespace folivex
