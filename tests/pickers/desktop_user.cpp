#include "pickers/desktop_user.h"

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "windows_desktop/desktop_facilities.h"

namespace folivex::test_support {
namespace {

constexpr int PATIENCE_MS = 10000;

template <typename T>
struct Reply {
  explicit Reply(T* pointer) : value(pointer) {}
  ~Reply() { std::free(value); }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  T* operator->() const { return value; }
  explicit operator bool() const { return value != nullptr; }
  T* value;
};

double screen_ratio() {
  return QGuiApplication::primaryScreen()->devicePixelRatio();
}

}  // namespace

bool wait_for(const std::function<bool()>& condition) {
  QDeadlineTimer deadline(PATIENCE_MS);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

InputLog::InputLog() {
  QCoreApplication::instance()->installEventFilter(this);
}

InputLog::~InputLog() {
  QCoreApplication::instance()->removeEventFilter(this);
}

bool InputLog::wait(QEvent::Type type, std::size_t since, const Point* near) const {
  return wait_for([&] {
    for (std::size_t i = since; i < _entries.size(); ++i) {
      if (_entries[i].type != type) continue;
      if (!near) return true;
      // On a single screen at the origin, logical = native / ratio.
      const QPointF native = _entries[i].global * screen_ratio();
      if (std::abs(native.x() - near->x) <= screen_ratio() &&
          std::abs(native.y() - near->y) <= screen_ratio()) {
        return true;
      }
    }
    return false;
  });
}

bool InputLog::wait_for_key(std::size_t since) const {
  return wait_for([&] {
    for (std::size_t i = since; i < _entries.size(); ++i) {
      if (_entries[i].type == QEvent::KeyPress && _entries[i].key != Qt::Key_Shift) return true;
    }
    return false;
  });
}

bool InputLog::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      _entries.push_back({event->type(), static_cast<QMouseEvent*>(event)->globalPosition()});
      break;
    case QEvent::KeyPress:
      _entries.push_back({event->type(), {}, static_cast<QKeyEvent*>(event)->key()});
      break;
    default:
      break;
  }
  return false;
}

DesktopUser::DesktopUser() {
  _connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(_connection)) {
    xcb_disconnect(_connection);
    throw std::runtime_error("the test cannot reach the X display");
  }
  _screen = xcb_setup_roots_iterator(xcb_get_setup(_connection)).data;
  _keys = xcb_key_symbols_alloc(_connection);
  _screen_input = platform_facilities()->screen_input();
}

DesktopUser::~DesktopUser() {
  xcb_key_symbols_free(_keys);
  xcb_disconnect(_connection);
}

void DesktopUser::fake(std::uint8_t type, std::uint8_t detail, Point at) {
  xcb_test_fake_input(_connection, type, detail, XCB_CURRENT_TIME, _screen->root,
                      static_cast<std::int16_t>(at.x), static_cast<std::int16_t>(at.y), 0);
  sync();
}

void DesktopUser::sync() {
  Reply<xcb_get_input_focus_reply_t> reply(
      xcb_get_input_focus_reply(_connection, xcb_get_input_focus(_connection), nullptr));
}

xcb_atom_t DesktopUser::atom(const char* name) {
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      _connection, xcb_intern_atom(_connection, 0, std::strlen(name), name), nullptr));
  return reply ? reply->atom : XCB_NONE;
}

void DesktopUser::warp(Point to) {
  fake(XCB_MOTION_NOTIFY, 0, to);
}

void DesktopUser::let_go(int button) {
  fake(XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button));
}

bool DesktopUser::move(Point to) {
  // The server reports no motion to where the pointer already is: step aside first.
  Reply<xcb_query_pointer_reply_t> pointer(
      xcb_query_pointer_reply(_connection, xcb_query_pointer(_connection, _screen->root), nullptr));
  if (pointer && pointer->root_x == to.x && pointer->root_y == to.y &&
      !move({to.x > 0 ? to.x - 1 : to.x + 1, to.y})) {
    return false;
  }
  const std::size_t mark = _log.size();
  warp(to);
  return _log.wait(QEvent::MouseMove, mark, &to);
}

bool DesktopUser::press(int button) {
  const std::size_t mark = _log.size();
  fake(XCB_BUTTON_PRESS, static_cast<std::uint8_t>(button));
  return _log.wait(QEvent::MouseButtonPress, mark);
}

bool DesktopUser::release(int button) {
  const std::size_t mark = _log.size();
  fake(XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button));
  return _log.wait(QEvent::MouseButtonRelease, mark);
}

bool DesktopUser::drag(Point from, Point to) {
  return move(from) && press() && (from == to || move(to)) && release();
}

bool DesktopUser::click(Point at, int button) {
  return move(at) && press(button) && release(button);
}

bool DesktopUser::double_click(Point at) {
  if (!click_and_press(at)) return false;
  let_go();  // the double click may have closed the window
  return true;
}

bool DesktopUser::click_and_press(Point at) {
  if (!move(at)) return false;
  const std::size_t mark = _log.size();
  if (!press() || !release()) return false;
  fake(XCB_BUTTON_PRESS, 1);
  return _log.wait(QEvent::MouseButtonDblClick, mark);
}

bool DesktopUser::type(std::uint32_t keysym, bool shift) {
  const auto keycode = [&](std::uint32_t symbol) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(_keys, symbol);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    return code;
  };
  const xcb_keycode_t shift_key = keycode(XK_Shift_L);
  const xcb_keycode_t key = keycode(keysym);
  if (key == 0) return false;
  const std::size_t mark = _log.size();
  if (shift) fake(XCB_KEY_PRESS, shift_key);
  fake(XCB_KEY_PRESS, key);
  fake(XCB_KEY_RELEASE, key);
  if (shift) fake(XCB_KEY_RELEASE, shift_key);
  return _log.wait_for_key(mark);
}

void DesktopUser::request_close(const QWidget& window) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = static_cast<xcb_window_t>(window.winId());
  message.type = atom("_NET_CLOSE_WINDOW");
  message.data.data32[0] = XCB_CURRENT_TIME;
  message.data.data32[1] = 2;  // a pager or the user
  xcb_send_event(_connection, 0, _screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
  sync();
}

void DesktopUser::claim_compositor() {
  const xcb_window_t owner = xcb_generate_id(_connection);
  xcb_create_window(_connection, XCB_COPY_FROM_PARENT, owner, _screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_set_selection_owner(_connection, owner, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
  sync();
}

void DesktopUser::set_scene() {
  paint_desktop(DESKTOP_COLOUR);
  show_window(OTHER_WINDOW, qRgb(40, 40, 40));
}

void DesktopUser::paint_desktop(QRgb colour) {
  const std::uint32_t pixel = colour & 0xffffff;
  xcb_change_window_attributes(_connection, _screen->root, XCB_CW_BACK_PIXEL, &pixel);
  xcb_clear_area(_connection, 0, _screen->root, 0, 0, 0, 0);
  sync();
}

xcb_window_t DesktopUser::hidden_window(const std::string& title) {
  const xcb_window_t window = xcb_generate_id(_connection);
  xcb_create_window(_connection, XCB_COPY_FROM_PARENT, window, _screen->root, 0, 0, 100, 100, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_change_property(_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"),
                      atom("UTF8_STRING"), 8, title.size(), title.data());
  sync();
  return window;
}

xcb_window_t DesktopUser::show_window(const QRect& native, QRgb colour, const std::string& title) {
  const xcb_window_t window = xcb_generate_id(_connection);
  const std::uint32_t pixel = colour & 0xffffff;
  xcb_create_window(_connection, XCB_COPY_FROM_PARENT, window, _screen->root,
                    static_cast<std::int16_t>(native.x()), static_cast<std::int16_t>(native.y()),
                    static_cast<std::uint16_t>(native.width()),
                    static_cast<std::uint16_t>(native.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &pixel);
  // WM_NORMAL_HINTS with USPosition and USSize: the window manager keeps the place asked for.
  std::uint32_t hints[18] = {
      1 | 2, static_cast<std::uint32_t>(native.x()), static_cast<std::uint32_t>(native.y()),
      static_cast<std::uint32_t>(native.width()), static_cast<std::uint32_t>(native.height())};
  xcb_change_property(_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                      XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  if (!title.empty()) {
    xcb_change_property(_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"),
                        atom("UTF8_STRING"), 8, title.size(), title.data());
  }
  xcb_map_window(_connection, window);
  sync();
  wait_for([&] {
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        _connection, xcb_get_window_attributes(_connection, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  });
  xcb_set_input_focus(_connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
  sync();
  return window;
}

xcb_window_t DesktopUser::focus() {
  Reply<xcb_get_input_focus_reply_t> reply(
      xcb_get_input_focus_reply(_connection, xcb_get_input_focus(_connection), nullptr));
  return reply ? reply->focus : XCB_NONE;
}

bool DesktopUser::has_wm_state(const QWidget& window, const char* state) {
  const xcb_atom_t wanted = atom(state);
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      _connection,
      xcb_get_property(_connection, 0, static_cast<xcb_window_t>(window.winId()),
                       atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
      nullptr));
  if (!reply) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.value));
  const int count = xcb_get_property_value_length(reply.value) / 4;
  for (int i = 0; i < count; ++i) {
    if (atoms[i] == wanted) return true;
  }
  return false;
}

std::optional<std::uint32_t> DesktopUser::cardinal(const QWidget& window, const char* property) {
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      _connection,
      xcb_get_property(_connection, 0, static_cast<xcb_window_t>(window.winId()), atom(property),
                       XCB_ATOM_CARDINAL, 0, 1),
      nullptr));
  if (!reply || xcb_get_property_value_length(reply.value) != 4) return std::nullopt;
  return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.value));
}

QRect DesktopUser::native_geometry(const QWidget& window) {
  const auto id = static_cast<xcb_window_t>(window.winId());
  Reply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(_connection, xcb_get_geometry(_connection, id), nullptr));
  Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
      _connection, xcb_translate_coordinates(_connection, id, _screen->root, 0, 0), nullptr));
  if (!geometry || !origin) return {};
  return {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

QImage DesktopUser::screenshot() {
  ScreenImage shot =
      _screen_input->screenshot(0, 0, _screen->width_in_pixels, _screen->height_in_pixels);
  return QImage(shot.bgrx.data(), shot.width, shot.height, QImage::Format_RGB32).copy();
}

bool DesktopUser::wait_for_pixel(Point at, QRgb colour) {
  return wait_for([&] {
    const ScreenImage shot = _screen_input->screenshot(at.x, at.y, 1, 1);
    const QRgb seen = qRgb(shot.bgrx[2], shot.bgrx[1], shot.bgrx[0]);
    return close_colours(seen, colour);
  });
}

QRgb darkened(QRgb colour, double alpha) {
  const auto dim = [&](int channel) {
    return static_cast<int>(std::lround(channel * (1 - alpha)));
  };
  return qRgb(dim(qRed(colour)), dim(qGreen(colour)), dim(qBlue(colour)));
}

bool close_colours(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

}  // namespace folivex::test_support
