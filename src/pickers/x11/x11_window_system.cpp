// The overlays' window-system facts on X11: XInput 2 root positions of Qt's own pointer events,
// the compositing manager's selection, and SetInputFocus. Over Qt's own xcb connection, unlike
// windows_desktop/x11/, which has connections of its own and no Qt.
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>

// Qt's own declaration of the X11 native interface.
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include "pickers/native_pointer_log.h"
#include "pickers/window_system.h"

namespace folivex {
namespace {

// XInput 2 positions are 16.16 fixed point; the pixel is the whole part, rounded down.
int whole_pixels(xcb_input_fp1616_t value) {
  return value >> 16;
}

class X11WindowSystem : public WindowSystem, public QAbstractNativeEventFilter {
 public:
  X11WindowSystem() {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
      _connection = x11->connection();
    }
    if (_connection) {
      const xcb_query_extension_reply_t* xinput =
          xcb_get_extension_data(_connection, &xcb_input_id);
      if (xinput && xinput->present) _xinput_opcode = xinput->major_opcode;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~X11WindowSystem() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

  NativePointerLog& pointer_log() override { return _log; }

  bool translucent_windows() override {
    if (!_connection) return false;
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screen)) screen = 0;
    std::free(host);
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(_connection,
                              xcb_intern_atom(_connection, 1, name.size(), name.c_str()), nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_NONE) return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(_connection, xcb_get_selection_owner(_connection, atom->atom),
                                      nullptr),
        &std::free);
    return owner && owner->owner != XCB_NONE;
  }

  void force_keyboard_focus(QWidget& window) override {
    if (!_connection) return;
    xcb_set_input_focus(_connection, XCB_INPUT_FOCUS_PARENT,
                        static_cast<xcb_window_t>(window.winId()), XCB_CURRENT_TIME);
    xcb_flush(_connection);
  }

  // Sees every event before Qt handles it, and lets every one pass.
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t kind = event->response_type & ~0x80;
    if (kind == XCB_GE_GENERIC) {
      record_xi2(*reinterpret_cast<const xcb_ge_generic_event_t*>(event));
    } else if (kind == XCB_BUTTON_PRESS || kind == XCB_BUTTON_RELEASE ||
               kind == XCB_MOTION_NOTIFY) {
      // Core events, which Qt uses when the server lacks XInput 2.2. The three share a layout.
      const auto* core = reinterpret_cast<const xcb_button_press_event_t*>(event);
      const PointerAction action = kind == XCB_BUTTON_PRESS     ? PointerAction::PRESS
                                   : kind == XCB_BUTTON_RELEASE ? PointerAction::RELEASE
                                                                : PointerAction::MOVE;
      _log.add({action, core->time, Point{core->root_x, core->root_y}});
    }
    return false;
  }

 private:
  void record_xi2(const xcb_ge_generic_event_t& event) {
    if (_xinput_opcode == 0 || event.extension != _xinput_opcode) return;
    PointerAction action;
    switch (event.event_type) {
      case XCB_INPUT_BUTTON_PRESS:
        action = PointerAction::PRESS;
        break;
      case XCB_INPUT_BUTTON_RELEASE:
        action = PointerAction::RELEASE;
        break;
      case XCB_INPUT_MOTION:
        action = PointerAction::MOVE;
        break;
      default:
        return;
    }
    // The three share a layout. Qt selects them for master devices only.
    const auto& pointer = reinterpret_cast<const xcb_input_button_press_event_t&>(event);
    _log.add(
        {action, pointer.time, Point{whole_pixels(pointer.root_x), whole_pixels(pointer.root_y)}});
  }

  xcb_connection_t* _connection = nullptr;
  std::uint8_t _xinput_opcode = 0;
  NativePointerLog _log;
};

}  // namespace

std::unique_ptr<WindowSystem> make_window_system() {
  return std::make_unique<X11WindowSystem>();
}

}  // namespace folivex
