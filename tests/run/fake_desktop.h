#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/desktop.h"
#include "pdf/document_writer.h"
#include "recognition/page_text.h"
#include "support/test_images.h"

namespace folivex::test_support {

// Records every call and serves patterned screenshots (seed = shot number from 0), or what
// `screen` draws when it is set. A test can make the n-th call of an operation (1-based) fail
// or run a hook first.
class FakeDesktop : public Desktop {
 public:
  std::vector<std::string> calls;
  std::vector<Settings> turn_settings;
  PixelLayout layout = PixelLayout::RGB;
  std::function<Screenshot(const Rect&)> screen;
  // "capture#2" -> run before the second capture; "capture" -> before every one.
  std::map<std::string, std::function<void()>> hooks;
  std::optional<double> dpi;                              // what screen_dpi reports
  std::string title;                                      // what window_title reports
  Rect window{0, 0, 100, 80};                             // what window_rect reports
  std::map<std::string, std::function<void()>> failures;  // "turn_page#1" -> throws

  void activate(WindowHandle hwnd) override { record("activate", std::to_string(hwnd)); }

  Screenshot capture(const Rect& coords) override {
    const int shot = _count["capture"];
    record("capture", "");
    if (screen) return screen(coords);
    return patterned_screenshot(coords.width(), coords.height(), shot, layout);
  }

  Rect window_rect(WindowHandle hwnd) override {
    record("window_rect", std::to_string(hwnd));
    return window;
  }

  void ensure_in_front(WindowHandle hwnd) override {
    record("ensure_in_front", std::to_string(hwnd));
  }

  void ensure_exists(WindowHandle hwnd) override { record("ensure_exists", std::to_string(hwnd)); }

  std::optional<double> screen_dpi(const Rect&) override {
    record("screen_dpi", "");
    return dpi;
  }

  // Not a call of the run's sequence: reading a title changes nothing on the desktop.
  std::string window_title(WindowHandle) override { return title; }

  void turn_page(const Settings& settings, WindowHandle hwnd) override {
    turn_settings.push_back(settings);
    record("turn_page", std::to_string(hwnd));
  }

  CancelWatch watch_cancel(std::function<void()> on_escape) override {
    record("watch_cancel", "");
    _on_escape = std::move(on_escape);
    return CancelWatch{42};
  }

  void unwatch_cancel(CancelWatch watch) override {
    record("unwatch_cancel", std::to_string(watch.id));
    _on_escape = nullptr;
  }

  // What the Esc hook would do.
  void press_escape() const {
    if (_on_escape) _on_escape();
  }

  int count_of(const std::string& operation) const {
    int n = 0;
    for (const auto& call : calls) n += call.rfind(operation, 0) == 0;
    return n;
  }

 private:
  void record(const std::string& operation, const std::string& argument) {
    const std::string key = operation + "#" + std::to_string(++_count[operation]);
    if (auto hook = hooks.find(operation); hook != hooks.end()) hook->second();
    if (auto hook = hooks.find(key); hook != hooks.end()) hook->second();
    if (auto failure = failures.find(key); failure != failures.end()) failure->second();
    calls.push_back(argument.empty() ? operation : operation + " " + argument);
  }

  std::map<std::string, int> _count;
  std::function<void()> _on_escape;
};

// Time that passes only in waits, and at once: a test of minutes takes no time.
class FakeClock : public Clock {
 public:
  double now() const override { return _now; }
  bool wait(const CancelSignal& cancel, double seconds) override {
    if (cancel.is_set()) return true;
    if (seconds > 0) _now += seconds;
    waits.push_back(seconds);
    return cancel.is_set();
  }
  void advance(double seconds) { _now += seconds; }

  std::vector<double> waits;

 private:
  double _now = 1000;
};

// Records what it is asked to publish, the text of every page included; gives the destination
// or what `result` says.
class FakeDocumentWriter : public DocumentWriter {
 public:
  struct Call {
    std::filesystem::path destination;
    std::vector<std::filesystem::path> files;
    std::optional<std::filesystem::path> cover;
    const CancelSignal* cancel;
    double screen_dpi;
    bool with_text = false;
    // Each page's text as the source gave it, in page order, the cover's first.
    std::vector<std::optional<PageText>> texts;
    DocumentInfo info;
  };
  std::vector<Call> calls;
  std::function<std::optional<std::filesystem::path>(const Call&)> result;

  std::optional<std::filesystem::path> write(const std::filesystem::path& destination,
                                             const std::vector<std::filesystem::path>& files,
                                             const std::optional<std::filesystem::path>& cover,
                                             const CancelSignal* cancel, double screen_dpi,
                                             const PageTextSource& text = {},
                                             const DocumentInfo& info = {}) override {
    calls.push_back({destination, files, cover, cancel, screen_dpi, bool(text), {}, info});
    if (text) {
      for (std::size_t page = 0; page < files.size() + (cover ? 1 : 0); ++page) {
        calls.back().texts.push_back(text(page));
      }
    }
    if (result) return result(calls.back());
    return destination;
  }
};

}  // namespace folivex::test_support
