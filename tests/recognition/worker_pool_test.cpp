#include "recognition/worker_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/paths.h"
#include "support/temp_folder.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

WorkerCommand fake_worker(std::chrono::milliseconds timeout = 10s) {
  return WorkerCommand{
      path_from_utf8(FAKE_RECOGNITION_WORKER), {}, timeout, path_from_utf8("/データ/tessdata")};
}

std::string first_word(const RecognitionOutcome& outcome) {
  if (!outcome.text || outcome.text->blocks.empty()) return "";
  return outcome.text->blocks[0].lines.at(0).words.at(0).text;
}

struct PageCase {
  std::string name;
  std::string text;     // the page's only word, or empty when the page fails
  std::string failure;  // part of the failure
};

// One worker goes through every fault in turn: each fault costs only its own page, and the
// pages after it are recognised by a new worker. The time limit leaves a loaded machine time to
// start a worker.
TEST(WorkerPool, FaultsCostOnlyTheirOwnPage) {
  test_support::TempFolder dir;
  const std::vector<PageCase> cases{
      {"cap_00001 ページ.png", "cap_00001 ページ.png|jpn_vert|300|1|/データ/tessdata", ""},
      {"crash.png", "", "異常終了"},
      {"cap_00002.png", "cap_00002.png|jpn_vert|300|1|/データ/tessdata", ""},
      {"hang.png", "", "5 秒以内に終わりませんでした"},
      {"error.png", "", "画像を読めません: error.png"},
      {"garbage.png", "", "壊れています"},
      {"cap_00003\nline.png", "cap_00003\nline.png|jpn_vert|300|1|/データ/tessdata", ""},
  };
  WorkerPool pool(fake_worker(5s), 1);
  for (const PageCase& c : cases) {
    pool.submit(RecognitionJob{dir.path() / path_from_utf8(c.name), "jpn_vert", 299.6});
  }
  EXPECT_TRUE(pool.wait());
  const std::vector<RecognitionOutcome> outcomes = pool.outcomes();
  ASSERT_EQ(outcomes.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(outcomes[i].image, dir.path() / path_from_utf8(cases[i].name));
    EXPECT_EQ(first_word(outcomes[i]), cases[i].text);
    EXPECT_NE(outcomes[i].failure.find(cases[i].failure), std::string::npos) << outcomes[i].failure;
    EXPECT_EQ(outcomes[i].text.has_value(), cases[i].failure.empty());
  }
}

TEST(WorkerPool, NeverRunsMoreWorkersThanAllowed) {
  test_support::TempFolder dir;
  WorkerPool pool(fake_worker(), 1);
  std::vector<fs::path> pages;
  for (int i = 0; i < 8; ++i) pages.push_back(dir.path() / ("slow" + std::to_string(i) + ".png"));
  for (int i = 0; i < 4; ++i) pool.submit(RecognitionJob{pages[i], "jpn", 96});
  ASSERT_TRUE(pool.wait());
  pool.set_max_workers(2);
  for (int i = 4; i < 8; ++i) pool.submit(RecognitionJob{pages[i], "jpn", 96});
  std::vector<std::size_t> reported;
  ASSERT_TRUE(pool.wait(nullptr, [&](WorkerPool::Progress p) {
    EXPECT_EQ(p.submitted, 8u);
    reported.push_back(p.done);
  }));
  EXPECT_EQ(reported.front(), 4u);
  EXPECT_EQ(reported.back(), 8u);
  for (int i = 0; i < 8; ++i) {
    const auto outcome = pool.outcome(pages[i]);
    ASSERT_TRUE(outcome);
    const std::string word = first_word(*outcome);
    const int most_busy = std::stoi(word.substr(word.find("|96|") + 4));
    EXPECT_LE(most_busy, i < 4 ? 1 : 2) << word;
  }
}

// Whether `condition` holds within 10 s, looked at every 20 ms.
template <typename Condition>
bool eventually(Condition condition) {
  for (const auto until = std::chrono::steady_clock::now() + 10s;
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(20ms)) {
    if (condition()) return true;
  }
  return false;
}

// Whether the file that a hanging fake worker adds to every 50 ms stays the same for 300 ms.
bool stopped_growing(const fs::path& alive) {
  const auto size = fs::file_size(alive);
  std::this_thread::sleep_for(300ms);
  return fs::file_size(alive) == size;
}

TEST(WorkerPool, CancelEndsAHangingPageAndDropsTheQueue) {
  test_support::TempFolder dir;
  WorkerPool pool(fake_worker(1h), 1);
  pool.submit(RecognitionJob{dir.path() / "hang.png", "eng", 96});
  pool.submit(RecognitionJob{dir.path() / "cap_00002.png", "eng", 96});
  const fs::path alive = dir.path() / "hang.png.alive";
  CancelSignal cancel;
  std::thread canceller([&] {
    EXPECT_TRUE(eventually([&] { return fs::exists(alive); })) << "the page never started";
    cancel.set();
    pool.cancel();
  });
  EXPECT_FALSE(pool.wait(&cancel));
  canceller.join();
  // The worker on the hanging page was ended, not left running.
  EXPECT_TRUE(eventually([&] { return stopped_growing(alive); }));
  pool.submit(RecognitionJob{dir.path() / "cap_00003.png", "eng", 96});
  EXPECT_EQ(pool.progress().submitted, 2u);
  EXPECT_FALSE(pool.outcome(dir.path() / "cap_00002.png"));
}

TEST(WorkerPool, AMissingWorkerProgramFailsEachPageWithTheReason) {
  test_support::TempFolder dir;
  WorkerPool pool(WorkerCommand{dir.path() / "no-such-worker", {}, 10s}, 2);
  pool.submit(RecognitionJob{dir.path() / "cap_00001.png", "jpn", 96});
  pool.submit(RecognitionJob{dir.path() / "cap_00001.png", "jpn", 96});  // submitted once
  ASSERT_TRUE(pool.wait());
  const std::vector<RecognitionOutcome> outcomes = pool.outcomes();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_FALSE(outcomes[0].text);
  EXPECT_NE(outcomes[0].failure.find("文字認識プログラムを起動できません"), std::string::npos);
}

}  // namespace
}  // namespace folivex
