#pragma once

#include <QApplication>
#include <QElapsedTimer>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/errors.h"
#include "run/capture_runner.h"
#include "run/page_finder.h"
#include "store/settings_repository.h"
#include "ui/dialogs.h"
#include "ui/pickers.h"
#include "ui/run_questions.h"
#include "ui/run_warnings.h"

namespace folivex::test_support {

// Settings kept in memory; counts the saves.
class MemoryRepository : public SettingsRepository {
 public:
  std::optional<Settings> stored;
  mutable std::vector<Settings> saves;
  std::function<void()> load_failure;  // throws when set
  std::function<void()> save_failure;

  Settings load(const Settings& default_settings) const override {
    if (load_failure) load_failure();
    return stored ? *stored : default_settings;
  }
  void save(const Settings& settings) const override {
    if (save_failure) save_failure();
    saves.push_back(settings);
  }
};

struct Box {
  std::string kind;
  std::string title;
  std::string text;
  bool operator==(const Box&) const = default;
};

// Records the boxes instead of showing them; answers the choosers as told.
class RecordingDialogs : public Dialogs {
 public:
  std::vector<Box> boxes;
  std::optional<std::string> folder;
  std::optional<std::string> image;

  void error(QWidget*, const std::string& title, const std::string& text) override {
    boxes.push_back({"error", title, text});
  }
  void warning(QWidget*, const std::string& title, const std::string& text) override {
    boxes.push_back({"warning", title, text});
  }
  void information(QWidget*, const std::string& title, const std::string& text) override {
    boxes.push_back({"information", title, text});
  }
  // The answer to every question, recorded as a box of kind "question".
  bool answer = false;
  bool question(QWidget*, const std::string& title, const std::string& text) override {
    boxes.push_back({"question", title, text});
    return answer;
  }
  // The completion boxes in full (also in `boxes`), closed with `choice`.
  std::vector<CompletionBox> completions;
  CompletionChoice choice = CompletionChoice::OK;
  std::vector<std::string> opened;
  bool opens = true;

  CompletionChoice completion(QWidget*, const CompletionBox& box) override {
    boxes.push_back({"information", box.title, box.text});
    completions.push_back(box);
    return choice;
  }
  bool open_path(const std::string& path) override {
    opened.push_back(path);
    return opens;
  }
  std::optional<std::string> choose_folder(QWidget*) override { return folder; }
  std::optional<std::string> choose_image(QWidget*) override { return image; }
};

// Answers the pickers as told and remembers what they were opened with.
class FakePickers : public Pickers {
 public:
  std::optional<Rect> rect;
  std::optional<Point> point;
  std::optional<ChosenWindow> window;
  std::function<void()> while_open;  // runs while a picker is "open"
  std::vector<std::optional<Rect>> rect_starts;

  std::optional<Rect> pick_rect(QWidget*, const std::optional<Rect>& start) override {
    rect_starts.push_back(start);
    if (while_open) while_open();
    return rect;
  }
  std::optional<Point> pick_point(QWidget*) override {
    if (while_open) while_open();
    return point;
  }
  std::optional<ChosenWindow> pick_window(QWidget*) override {
    if (while_open) while_open();
    return window;
  }
};

// A capture run that the test steps through: each call of `step` lets the worker perform the
// next action (report progress, return, fail).
class ControlledRunner : public CaptureRunner {
 public:
  struct Action {
    // WARN: as the capture service warns, into `warnings`, with `message`. ASK: as it asks, in
    // `questions`, with `message`; the answer goes to `answers`.
    enum class Kind { PROGRESS, WARN, ASK, RETURN, FAIL, WAIT_FOR_CANCEL } kind;
    double percent = 0;
    std::optional<CaptureResult> result;
    std::string message;
  };

  std::vector<CaptureRequest> requests;
  std::shared_ptr<RunWarnings> warnings = std::make_shared<RunWarnings>();
  std::shared_ptr<RunQuestions> questions = std::make_shared<RunQuestions>();
  std::vector<bool> answers;  // of the worker; read once the run has ended

  void script(std::vector<Action> actions) {
    std::lock_guard lock(_mutex);
    _actions = std::move(actions);
    _released = 0;
  }
  // Lets the worker go on by `n` actions.
  void release(int n = 1) {
    {
      std::lock_guard lock(_mutex);
      _released += n;
    }
    _changed.notify_all();
  }

  std::optional<CaptureResult> run(const CaptureRequest& request, CancelSignal& cancel,
                                   const Progress& progress) override {
    {
      std::lock_guard lock(_mutex);
      requests.push_back(request);
    }
    for (std::size_t i = 0;; ++i) {
      Action action;
      {
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [&] { return _released > int(i); });
        if (i >= _actions.size()) return std::nullopt;
        action = _actions[i];
      }
      switch (action.kind) {
        case Action::Kind::PROGRESS:
          progress(action.percent);
          break;
        case Action::Kind::WARN:
          warnings->add(action.message);
          break;
        case Action::Kind::ASK:
          answers.push_back(questions->ask(action.message));
          break;
        case Action::Kind::RETURN:
          return action.result;
        case Action::Kind::FAIL:
          throw RunTimeError(action.message);
        case Action::Kind::WAIT_FOR_CANCEL:
          cancel.wait(1e300);
          return std::nullopt;
      }
    }
  }

 private:
  std::mutex _mutex;
  std::condition_variable _changed;
  std::vector<Action> _actions;
  int _released = 0;
};

// Answers searches for the page as told, on the search's worker; the requests are read once the
// search has ended.
class FakePageSearcher : public PageSearcher {
 public:
  std::function<PageSearch(CancelSignal&)> answer;
  std::vector<CaptureRequest> requests;

  PageSearch find(const CaptureRequest& request, CancelSignal& cancel) override {
    requests.push_back(request);
    return answer ? answer(cancel) : PageSearch{};
  }
};

// Serves events until `done` holds or a generous time-out passes.
inline bool wait_until(const std::function<bool()>& done, int timeout_ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeout_ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace folivex::test_support
