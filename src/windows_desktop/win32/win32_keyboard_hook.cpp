#include "windows_desktop/win32/win32_keyboard_hook.h"

#include <windows.h>

#include <future>
#include <thread>

#include "windows_desktop/win32/win32_text.h"

namespace folivex {
namespace {

// Posted to a hook thread to make it remove its hook and end.
constexpr UINT STOP_MESSAGE = WM_APP + 1;

DWORD virtual_key_of(const std::string& key) {
  if (key == ESCAPE_KEY) return VK_ESCAPE;
  throw unknown_watched_key(key);
}

}  // namespace

// One registration: a thread with a message queue that installs the hook, serves it from its
// GetMessage loop, and removes it when told. Destroying it stops and joins the thread.
class HookThread : public KeyWatch {
 public:
  HookThread(DWORD virtual_key, std::function<void()> on_press)
      : _virtual_key(virtual_key), _on_press(std::move(on_press)) {
    std::promise<Installation> installed;
    std::future<Installation> outcome = installed.get_future();
    // The thread owns the promise: set_value may still be returning when this constructor ends.
    _thread = std::thread([this, installed = std::move(installed)]() mutable { run(installed); });
    if (const Installation installation = outcome.get(); !installation.hooked) {
      _thread.join();
      SetLastError(installation.error);
      throw last_error("SetWindowsHookExW(WH_KEYBOARD_LL)");
    }
  }

  ~HookThread() override {
    PostThreadMessageW(_thread_id, STOP_MESSAGE, 0, 0);
    _thread.join();
  }

  HookThread(const HookThread&) = delete;
  HookThread& operator=(const HookThread&) = delete;

 private:
  struct Installation {
    bool hooked = false;
    DWORD error = 0;
  };

  void run(std::promise<Installation>& installed) {
    MSG message;
    // The thread's message queue must exist before anyone posts to it.
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    _thread_id = GetCurrentThreadId();
    _current = this;
    const HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, on_hook, GetModuleHandleW(nullptr), 0);
    installed.set_value({hook != nullptr, hook == nullptr ? GetLastError() : 0});
    if (hook == nullptr) return;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (message.message == STOP_MESSAGE && message.hwnd == nullptr) {
        UnhookWindowsHookEx(hook);
        PostQuitMessage(0);
      }
    }
  }

  // Windows drops a hook that keeps it waiting (LowLevelHooksTimeout): stay short.
  static LRESULT CALLBACK on_hook(int code, WPARAM message, LPARAM data) {
    if (code == HC_ACTION && _current != nullptr) {
      _current->on_key(message, *reinterpret_cast<const KBDLLHOOKSTRUCT*>(data));
    }
    return CallNextHookEx(nullptr, code, message, data);
  }

  // A held key repeats its key-down: only the first one of a press counts.
  void on_key(WPARAM message, const KBDLLHOOKSTRUCT& key) {
    if (key.vkCode != _virtual_key) return;
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    if (down && !_down) _on_press();
    _down = down;
  }

  static thread_local HookThread* _current;

  const DWORD _virtual_key;
  const std::function<void()> _on_press;
  bool _down = false;
  DWORD _thread_id = 0;
  std::thread _thread;
};

thread_local HookThread* HookThread::_current = nullptr;

Win32KeyboardHook::Win32KeyboardHook() = default;

Win32KeyboardHook::~Win32KeyboardHook() = default;

std::uint64_t Win32KeyboardHook::add_key_handler(const std::string& key,
                                                 std::function<void()> on_press) {
  return _watches.add(std::make_unique<HookThread>(virtual_key_of(key), std::move(on_press)));
}

void Win32KeyboardHook::remove_key_handler(std::uint64_t registration) {
  _watches.remove(registration);
}

}  // namespace folivex
