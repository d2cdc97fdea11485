#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "windows_desktop/desktop_facilities.h"
#include "windows_desktop/platform_error.h"

namespace folivex::test_support {

// The error the fakes throw where a test asks a call to fail; tests check that it passes out
// as it is.
class FakeFailure : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

struct FakeWindow {
  std::uint64_t hwnd = 0;
  std::string title;
  std::uint32_t process_id = 0;
  bool visible = true;
  bool iconic = false;
  bool capture_excluded = false;
  ScreenArea client_area;
  // Which call fails for this window, if any: "IsWindowVisible", "GetWindowText",
  // "GetWindowThreadProcessId".
  std::string failing_call;
};

inline FakeWindow fake_window(std::uint64_t hwnd, std::string title, std::uint32_t process_id = 0) {
  FakeWindow window;
  window.hwnd = hwnd;
  window.title = std::move(title);
  window.process_id = process_id;
  return window;
}

enum class OpenResult { OPENS, REFUSED, THROWS };
enum class QueryResult { GIVES, FAILS, THROWS };

struct FakeProcess {
  OpenResult open = OpenResult::OPENS;
  QueryResult query = QueryResult::GIVES;
  std::string path;
  bool close_throws = false;
};

// The desktop the fakes show and everything they were asked, in order.
struct FakeDesktopState {
  std::vector<FakeWindow> windows;  // in enumeration order
  std::map<std::uint32_t, FakeProcess> processes;
  std::uint64_t foreground = 0;
  bool enumeration_fails = false;
  ScreenImage next_screenshot;
  std::optional<double> screen_dpi;
  // Which facility cannot be acquired ("screen_input", "window_functions", "keyboard_hook").
  std::string unavailable_facility;
  // A call of the desktop adapter's facilities that fails, by its name in `calls`
  // ("IsWindow", "screenshot", "press", "add_key_handler", ...).
  std::string failing_call;

  std::vector<std::string> acquired;
  std::vector<std::string> calls;
  int open_process_handles = 0;
  // Registered key handlers by registration.
  std::map<std::uint64_t, std::function<void()>> key_handlers;
  std::vector<std::string> hooked_keys;
};

class FakeWindowFunctions : public WindowFunctions {
 public:
  explicit FakeWindowFunctions(FakeDesktopState& state) : _state(state) {}

  bool is_window(std::uint64_t hwnd) override {
    log("IsWindow", hwnd);
    return window(hwnd) != nullptr;
  }
  bool is_iconic(std::uint64_t hwnd) override {
    log("IsIconic", hwnd);
    return window(hwnd) != nullptr && window(hwnd)->iconic;
  }
  void show_window_restore(std::uint64_t hwnd) override { log("ShowWindow SW_RESTORE", hwnd); }
  void set_foreground_window(std::uint64_t hwnd) override { log("SetForegroundWindow", hwnd); }
  std::uint64_t get_foreground_window() override {
    _state.calls.push_back("GetForegroundWindow");
    if (_state.failing_call == "GetForegroundWindow")
      throw FakeFailure("GetForegroundWindow failed");
    return _state.foreground;
  }
  std::vector<std::uint64_t> enum_windows() override {
    _state.calls.push_back("EnumWindows");
    if (_state.enumeration_fails) throw FakeFailure("EnumWindows failed");
    std::vector<std::uint64_t> handles;
    for (const FakeWindow& w : _state.windows) handles.push_back(w.hwnd);
    return handles;
  }
  bool is_window_visible(std::uint64_t hwnd) override {
    return checked("IsWindowVisible", hwnd).visible;
  }
  std::string get_window_text(std::uint64_t hwnd) override {
    return checked("GetWindowText", hwnd).title;
  }
  std::uint32_t get_window_thread_process_id(std::uint64_t hwnd) override {
    return checked("GetWindowThreadProcessId", hwnd).process_id;
  }
  bool is_excluded_from_capture(std::uint64_t hwnd) override {
    return checked("GetWindowDisplayAffinity", hwnd).capture_excluded;
  }
  std::optional<ScreenArea> get_client_area(std::uint64_t hwnd) override {
    log("GetClientRect", hwnd);
    const FakeWindow* w = window(hwnd);
    if (w == nullptr) return std::nullopt;
    return w->client_area;
  }
  std::optional<ProcessHandle> open_process(std::uint32_t desired_access, bool inherit_handle,
                                            std::uint32_t process_id) override {
    _state.calls.push_back("OpenProcess " + std::to_string(desired_access) + " " +
                           (inherit_handle ? "TRUE" : "FALSE") + " " + std::to_string(process_id));
    const FakeProcess& process = _state.processes.at(process_id);
    if (process.open == OpenResult::THROWS) throw FakeFailure("OpenProcess failed");
    if (process.open == OpenResult::REFUSED) return std::nullopt;
    ++_state.open_process_handles;
    return ProcessHandle{process_id};
  }
  std::optional<std::string> query_full_process_image_name(ProcessHandle process,
                                                           std::uint32_t flags,
                                                           std::uint32_t buffer_units) override {
    _state.calls.push_back("QueryFullProcessImageNameW " + std::to_string(process) + " " +
                           std::to_string(flags) + " " + std::to_string(buffer_units));
    const FakeProcess& p = _state.processes.at(static_cast<std::uint32_t>(process));
    if (p.query == QueryResult::THROWS) throw FakeFailure("query failed");
    if (p.query == QueryResult::FAILS) return std::nullopt;
    return p.path;
  }
  void close_handle(ProcessHandle process) override {
    log("CloseHandle", process);
    --_state.open_process_handles;
    if (_state.processes.at(static_cast<std::uint32_t>(process)).close_throws) {
      throw FakeFailure("CloseHandle failed");
    }
  }

 private:
  void log(const std::string& call, std::uint64_t value) {
    _state.calls.push_back(call + " " + std::to_string(value));
    if (call == _state.failing_call) throw FakeFailure(call + " failed");
  }
  const FakeWindow* window(std::uint64_t hwnd) const {
    for (const FakeWindow& w : _state.windows) {
      if (w.hwnd == hwnd) return &w;
    }
    return nullptr;
  }
  const FakeWindow& checked(const std::string& call, std::uint64_t hwnd) {
    log(call, hwnd);
    const FakeWindow* w = window(hwnd);
    if (w == nullptr) throw FakeFailure("no window " + std::to_string(hwnd));
    if (w->failing_call == call) throw FakeFailure(call + " failed");
    return *w;
  }

  FakeDesktopState& _state;
};

class FakeScreenInput : public ScreenInput {
 public:
  explicit FakeScreenInput(FakeDesktopState& state) : _state(state) {}

  ScreenImage screenshot(int left, int top, int width, int height) override {
    log("screenshot", std::to_string(left) + " " + std::to_string(top) + " " +
                          std::to_string(width) + " " + std::to_string(height));
    return _state.next_screenshot;
  }
  std::optional<double> screen_dpi(int left, int top, int width, int height) override {
    log("screen_dpi", std::to_string(left) + " " + std::to_string(top) + " " +
                          std::to_string(width) + " " + std::to_string(height));
    return _state.screen_dpi;
  }
  void press_key(const std::string& name) override { log("press", name); }
  void click(int x, int y) override { log("click", std::to_string(x) + " " + std::to_string(y)); }

 private:
  void log(const std::string& call, const std::string& arguments) {
    _state.calls.push_back(call + " " + arguments);
    if (call == _state.failing_call) throw FakeFailure(call + " failed");
  }

  FakeDesktopState& _state;
};

class FakeKeyboardHook : public KeyboardHook {
 public:
  explicit FakeKeyboardHook(FakeDesktopState& state) : _state(state) {}

  std::uint64_t add_key_handler(const std::string& key, std::function<void()> on_press) override {
    if (_state.failing_call == "add_key_handler") throw FakeFailure("add_key_handler failed");
    _state.hooked_keys.push_back(key);
    const std::uint64_t registration = ++_last_registration;
    _state.key_handlers[registration] = std::move(on_press);
    return registration;
  }
  void remove_key_handler(std::uint64_t registration) override {
    if (_state.failing_call == "remove_key_handler") throw FakeFailure("remove_key_handler failed");
    _state.key_handlers.erase(registration);
  }

 private:
  FakeDesktopState& _state;
  std::uint64_t _last_registration = 40;
};

class FakeFacilities : public DesktopFacilities {
 public:
  explicit FakeFacilities(FakeDesktopState& state) : _state(state) {}

  std::unique_ptr<ScreenInput> screen_input() override {
    acquire("screen_input");
    return std::make_unique<FakeScreenInput>(_state);
  }
  std::unique_ptr<WindowFunctions> window_functions() override {
    acquire("window_functions");
    return std::make_unique<FakeWindowFunctions>(_state);
  }
  std::unique_ptr<KeyboardHook> keyboard_hook() override {
    acquire("keyboard_hook");
    return std::make_unique<FakeKeyboardHook>(_state);
  }

 private:
  void acquire(const std::string& facility) {
    _state.acquired.push_back(facility);
    if (_state.unavailable_facility == facility) throw FakeFailure(facility + " unavailable");
  }

  FakeDesktopState& _state;
};

}  // namespace folivex::test_support
