#include "windows_desktop/x11/x11_keyboard_hook.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

#include <cerrno>
#include <set>
#include <thread>

#include "windows_desktop/platform_error.h"
#include "windows_desktop/x11/xcb_connection.h"

namespace folivex {
namespace {

constexpr xcb_keysym_t ESCAPE_KEYSYM = 0xff1b;  // XK_Escape

// Asks for XInput 2.2 (raw events reach us during grabs from 2.1 on); throws without it.
std::uint8_t xinput_opcode(const XcbConnection& connection) {
  const xcb_query_extension_reply_t* extension =
      xcb_get_extension_data(connection.get(), &xcb_input_id);
  if (extension == nullptr || !extension->present) {
    connection.check();
    throw PlatformError("Esc キーの監視に必要な XInputExtension が X ディスプレイにありません");
  }
  XcbReply<xcb_input_xi_query_version_reply_t> version(xcb_input_xi_query_version_reply(
      connection.get(), xcb_input_xi_query_version(connection.get(), 2, 2), nullptr));
  if (!version || version->major_version < 2) {
    connection.check();
    throw PlatformError("Esc キーの監視に必要な XInput 2 が X ディスプレイにありません");
  }
  return extension->major_opcode;
}

xcb_keysym_t keysym_of(const std::string& key) {
  if (key == ESCAPE_KEY) return ESCAPE_KEYSYM;
  throw unknown_watched_key(key);
}

}  // namespace

// One registration: a connection that selects raw key presses on the root, and the thread that
// reads them and calls on_press. Destroying it stops and joins the thread.
class KeyMonitor : public KeyWatch {
 public:
  KeyMonitor(xcb_keysym_t keysym, std::function<void()> on_press)
      : _on_press(std::move(on_press)), _opcode(xinput_opcode(_connection)) {
    struct {
      xcb_input_event_mask_t head;
      std::uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS};
    XcbReply<xcb_generic_error_t> error(xcb_request_check(
        _connection.get(),
        xcb_input_xi_select_events_checked(_connection.get(), _connection.root(), 1, &mask.head)));
    if (error) throw PlatformError("X ディスプレイがキー入力の監視を拒否しました");
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(_connection.get());
    XcbReply<xcb_keycode_t> keycodes(xcb_key_symbols_get_keycode(symbols, keysym));
    xcb_key_symbols_free(symbols);
    for (xcb_keycode_t* code = keycodes.get(); code && *code != XCB_NO_SYMBOL; ++code) {
      _keycodes.insert(*code);
    }
    _connection.check();
    _wake = eventfd(0, EFD_CLOEXEC);
    if (_wake < 0) throw PlatformError("キーボードの監視に使う eventfd を作成できません");
    // The selection is in effect before the constructor returns, so no press is missed.
    _thread = std::thread([this] { run(); });
  }

  ~KeyMonitor() override {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(_wake, &one, sizeof one);
    _thread.join();
    ::close(_wake);
  }

  KeyMonitor(const KeyMonitor&) = delete;
  KeyMonitor& operator=(const KeyMonitor&) = delete;

 private:
  void run() {
    pollfd fds[2] = {{xcb_get_file_descriptor(_connection.get()), POLLIN, 0}, {_wake, POLLIN, 0}};
    for (;;) {
      // Events already read into xcb's queue would not wake poll: take them first.
      while (xcb_generic_event_t* event = xcb_poll_for_event(_connection.get())) {
        handle(event);
        std::free(event);
      }
      // A lost server ends the watch quietly; the run goes on without Esc.
      if (xcb_connection_has_error(_connection.get()) != 0) return;
      if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if ((fds[1].revents & POLLIN) != 0) return;
    }
  }

  void handle(const xcb_generic_event_t* event) {
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC) return;
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (generic->extension != _opcode || generic->event_type != XCB_INPUT_RAW_KEY_PRESS) return;
    const auto* press = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
    if (_keycodes.count(static_cast<xcb_keycode_t>(press->detail)) != 0) _on_press();
  }

  XcbConnection _connection;
  std::function<void()> _on_press;
  std::uint8_t _opcode;
  std::set<xcb_keycode_t> _keycodes;
  int _wake = -1;
  std::thread _thread;
};

X11KeyboardHook::X11KeyboardHook() {
  XcbConnection probe;
  xinput_opcode(probe);
}

X11KeyboardHook::~X11KeyboardHook() = default;

std::uint64_t X11KeyboardHook::add_key_handler(const std::string& key,
                                               std::function<void()> on_press) {
  return _watches.add(std::make_unique<KeyMonitor>(keysym_of(key), std::move(on_press)));
}

void X11KeyboardHook::remove_key_handler(std::uint64_t registration) {
  _watches.remove(registration);
}

}  // namespace folivex
