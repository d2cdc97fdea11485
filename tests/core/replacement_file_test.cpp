#include "core/replacement_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/errors.h"
#include "support/temp_folder.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// After a kill -9 during a save, the next write in that folder removes the temporary files
// the program itself made there, once they are old enough to belong to no running write, and
// nothing else.
TEST(StaleReplacements, OnlyOldFilesOfExactlyTheProgramsOwnFormGo) {
  struct Entry {
    std::string name;
    bool old;
    bool removed;
  };
  const Entry entries[] = {
      {".config.csv.a1b2c3d4e5.tmp", true, true},
      {".config.csv.0123456789.tmp", true, true},
      {".config.csv.a1b2c3d4e.tmp", true, false},    // a tag one short
      {".config.csv.a1b2c3d4e5f.tmp", true, false},  // one long
      {".config.csv.Q1W2E3R4T5.tmp", true, false},   // upper case is never made
      {".config.csv.a1b2c3d4e5.tmp.bak", true, false},
      {".config.csv.a1b2c3d4e5.pdf", true, false},
      {"config.csv.a1b2c3d4e5.tmp", true, false},
      {".other.csv.a1b2c3d4e5.tmp", true, false},
      {"config.csv", true, false},
      {".config.csv.fresh12345.tmp", false, false},
  };
  const test_support::TempFolder folder;
  const auto now = fs::file_time_type::clock::now();
  for (const Entry& e : entries) {
    test_support::write_bytes(folder / e.name, "x");
    fs::last_write_time(folder / e.name, e.old ? now - 11min : now - 9min);
  }
  // A folder of that form is not the program's.
  fs::create_directory(folder / ".config.csv.zzzzzzzzzz.tmp");
  std::error_code unsupported;  // Wine cannot date a folder; a fresh one stays all the same
  fs::last_write_time(folder / ".config.csv.zzzzzzzzzz.tmp", now - 1h, unsupported);

  {
    ReplacementFile temporary(folder / "config.csv", ".tmp");
    std::vector<std::string> expected = {".config.csv.zzzzzzzzzz.tmp",
                                         temporary.path().filename().string()};
    for (const Entry& e : entries) {
      if (!e.removed) expected.push_back(e.name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test_support::names_in(folder.path()), expected);
  }
}

// A stand-in for the platform's move: a move to a name in `outcomes` ends as given there
// (held open by another program, a failure for good); everything else moves for real.
FileMove move_with(std::map<std::string, MoveOutcome> outcomes) {
  return [outcomes](const fs::path& from, const fs::path& to, Overwrite overwrite) {
    const auto found = outcomes.find(to.filename().string());
    if (found == outcomes.end()) return move_file(from, to, overwrite);
    return MoveResult{found->second, "reason for " + to.filename().string()};
  };
}

// A PDF reader holding the old PDF open on Windows: the new PDF is kept beside it under the
// first free numbered name, and nothing that exists is ever replaced but the target. A finished
// file that another program keeps open stays where it was written, and the message says where.
TEST(ReplacementCommit, HeldTargetKeepsTheNewFileUnderTheNextFreeName) {
  struct Case {
    std::string name;
    std::map<std::string, MoveOutcome> outcomes;
    std::vector<std::string> existing;  // beside the target, besides the target itself
    std::string published;              // "" when it fails
    std::string message;                // part of the failure's message
    bool kept = false;                  // the finished file stays after a failure
  };
  const auto HELD = MoveOutcome::TARGET_HELD;
  const auto FAILED = MoveOutcome::FAILED;
  const auto IN_USE = MoveOutcome::IN_USE;
  const Case cases[] = {
      {"free target", {}, {}, "out.pdf", ""},
      {"held target", {{"out.pdf", HELD}}, {}, "out (2).pdf", ""},
      {"second name taken", {{"out.pdf", HELD}}, {"out (2).pdf"}, "out (3).pdf", ""},
      {"second name held too",
       {{"out.pdf", HELD}, {"out (2).pdf", HELD}},
       {"out (2).pdf"},
       "out (3).pdf",
       ""},
      {"target fails for good", {{"out.pdf", FAILED}}, {}, "", "out.pdf: reason for out.pdf"},
      {"file in use for good",
       {{"out.pdf", IN_USE}, {"out (2).pdf", IN_USE}},
       {},
       "",
       "out.pdf: reason for out.pdf; 別の名前でも保存できません: ",
       true},
      {"second name fails",
       {{"out.pdf", HELD}, {"out (2).pdf", FAILED}},
       {},
       "",
       "out.pdf: reason for out.pdf; 別の名前でも保存できません: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test_support::TempFolder folder;
    test_support::write_bytes(folder / "out.pdf", "old");
    for (const std::string& name : c.existing) test_support::write_bytes(folder / name, name);
    std::vector<std::string> before = test_support::names_in(folder.path());
    std::optional<fs::path> published;
    std::string message;
    {
      ReplacementFile temporary(folder / "out.pdf", ".pdf", move_with(c.outcomes));
      test_support::write_bytes(temporary.path(), "new");
      try {
        published = temporary.commit_or_beside();
      } catch (const FileSystemError& error) {
        message = error.what();
      }
    }
    if (c.published.empty()) {
      EXPECT_FALSE(published);
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
      if (!c.kept) {
        EXPECT_EQ(test_support::names_in(folder.path()), before) << "the temporary file is gone";
        continue;
      }
      const std::vector<std::string> after = test_support::names_in(folder.path());
      std::vector<std::string> kept;
      std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                          std::back_inserter(kept));
      ASSERT_EQ(kept.size(), 1u) << "the finished file is kept, and nothing else is added";
      EXPECT_EQ(test_support::read_bytes(folder / kept[0]), "new");
      EXPECT_NE(message.find(kept[0] + " に残しています"), std::string::npos) << message;
      continue;
    }
    ASSERT_TRUE(published) << message;
    EXPECT_EQ(*published, folder / c.published);
    EXPECT_EQ(test_support::read_bytes(*published), "new");
    if (c.published != "out.pdf") {
      EXPECT_EQ(test_support::read_bytes(folder / "out.pdf"), "old");
    }
    for (const std::string& name : c.existing) {
      EXPECT_EQ(test_support::read_bytes(folder / name), name);
    }
    if (std::find(before.begin(), before.end(), c.published) == before.end()) {
      before.push_back(c.published);
    }
    std::sort(before.begin(), before.end());
    EXPECT_EQ(test_support::names_in(folder.path()), before);
  }
}

// The settings file has one name only: a held config.csv is a failure with the system's
// reason, and the old file stays.
TEST(ReplacementCommit, CommitNeverPublishesUnderAnotherName) {
  const test_support::TempFolder folder;
  test_support::write_bytes(folder / "config.csv", "old");
  {
    ReplacementFile temporary(folder / "config.csv", ".tmp",
                              move_with({{"config.csv", MoveOutcome::TARGET_HELD}}));
    test_support::write_bytes(temporary.path(), "new");
    try {
      temporary.commit();
      ADD_FAILURE() << "a held target was replaced";
    } catch (const FileSystemError& error) {
      EXPECT_NE(std::string(error.what()).find("config.csv: reason for config.csv"),
                std::string::npos)
          << error.what();
    }
  }
  EXPECT_EQ(test_support::names_in(folder.path()), std::vector<std::string>{"config.csv"});
  EXPECT_EQ(test_support::read_bytes(folder / "config.csv"), "old");
}

// A scanner, indexer or sync client that opens the old file for a moment: the target is held for
// a few tries, then comes free, and is replaced; one held for good goes the held way after the
// same tries.
TEST(ReplacementCommit, TargetHeldForAMomentIsReplaced) {
  struct Case {
    std::string name;
    bool beside_allowed;  // commit_or_beside, else commit
    MoveOutcome outcome;  // of the tries to move to the target that fail
    int held_tries;
    std::string published;  // "" when it fails
    int target_tries;
  };
  const auto HELD = MoveOutcome::TARGET_HELD;
  // A scanner reading the file just written, which a first PDF (no target yet) meets too.
  const auto IN_USE = MoveOutcome::IN_USE;
  const Case cases[] = {
      {"commit, held once", false, HELD, 1, "out.pdf", 2},
      {"commit, held four times", false, HELD, 4, "out.pdf", 5},
      {"commit, held for good", false, HELD, 1000, "", 5},
      {"beside allowed, held twice", true, HELD, 2, "out.pdf", 3},
      {"beside allowed, held for good", true, HELD, 1000, "out (2).pdf", 5},
      {"commit, in use twice", false, IN_USE, 2, "out.pdf", 3},
      {"beside allowed, in use four times", true, IN_USE, 4, "out.pdf", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test_support::TempFolder folder;
    test_support::write_bytes(folder / "out.pdf", "old");
    int target_tries = 0;
    const FileMove move = [&](const fs::path& from, const fs::path& to, Overwrite overwrite) {
      if (to.filename() == "out.pdf" && target_tries++ < c.held_tries) {
        return MoveResult{c.outcome, "held"};
      }
      return move_file(from, to, overwrite);
    };
    std::string published;
    {
      ReplacementFile temporary(folder / "out.pdf", ".pdf", move);
      test_support::write_bytes(temporary.path(), "new");
      try {
        if (c.beside_allowed) {
          published = temporary.commit_or_beside().filename().string();
        } else {
          temporary.commit();
          published = "out.pdf";
        }
      } catch (const FileSystemError&) {
      }
    }
    EXPECT_EQ(published, c.published);
    EXPECT_EQ(target_tries, c.target_tries);
    EXPECT_EQ(test_support::read_bytes(folder / "out.pdf"),
              c.published == "out.pdf" ? "new" : "old");
  }
}

// Moves that must not replace leave an existing file as it was.
TEST(ReplacementCommit, MoveThatNeverReplacesLeavesTheTargetAlone) {
  const test_support::TempFolder folder;
  test_support::write_bytes(folder / "a", "a");
  test_support::write_bytes(folder / "b", "b");
  EXPECT_EQ(move_file(folder / "a", folder / "b", Overwrite::NEVER).outcome,
            MoveOutcome::TARGET_EXISTS);
  EXPECT_EQ(test_support::read_bytes(folder / "b"), "b");
  EXPECT_EQ(move_file(folder / "a", folder / "c", Overwrite::NEVER).outcome, MoveOutcome::MOVED);
  EXPECT_EQ(test_support::read_bytes(folder / "c"), "a");
  EXPECT_FALSE(fs::exists(folder / "a"));
}

}  // namespace
}  // namespace folivex
