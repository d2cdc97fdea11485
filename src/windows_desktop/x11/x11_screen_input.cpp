#include "windows_desktop/x11/x11_screen_input.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "windows_desktop/platform_error.h"

namespace folivex {
namespace {

constexpr std::size_t BYTES_PER_PIXEL = ScreenImage::BYTES_PER_PIXEL;
constexpr std::uint8_t LEFT_BUTTON = 1;
constexpr std::uint32_t ALL_PLANES = ~0u;

struct NamedKey {
  const char* name;
  xcb_keysym_t keysym;
};
constexpr NamedKey NAMED_KEYS[] = {
    {"left", 0xff51},   // XK_Left
    {"right", 0xff53},  // XK_Right
    {"esc", 0xff1b},    // XK_Escape
};

// The pixels must arrive as B, G, R, X bytes, which is what a 24-bit true-colour screen with
// 32-bit little-endian pixels gives.
void check_screen_format(const XcbConnection& connection) {
  const xcb_setup_t* setup = xcb_get_setup(connection.get());
  const std::uint8_t depth = connection.screen().root_depth;
  bool pixels_fit = false;
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0;
       xcb_format_next(&formats)) {
    if (formats.data->depth == depth) pixels_fit = formats.data->bits_per_pixel == 32;
  }
  bool true_colour = false;
  for (auto depths = xcb_screen_allowed_depths_iterator(&connection.screen()); depths.rem > 0;
       xcb_depth_next(&depths)) {
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
         xcb_visualtype_next(&visuals)) {
      const xcb_visualtype_t& v = *visuals.data;
      if (v.visual_id == connection.screen().root_visual) {
        true_colour = v.red_mask == 0xff0000 && v.green_mask == 0xff00 && v.blue_mask == 0xff;
      }
    }
  }
  if (!pixels_fit || !true_colour || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
    throw PlatformError(
        "画面の撮影には 1 画素 32 ビットの 24 ビットフルカラー画面が必要です（この画面の色深度は " +
        std::to_string(depth) + "）");
  }
}

bool has_extension(const XcbConnection& connection, xcb_extension_t* extension) {
  const xcb_query_extension_reply_t* reply = xcb_get_extension_data(connection.get(), extension);
  return reply != nullptr && reply->present;
}

}  // namespace

std::optional<double> xft_dpi(std::string_view resources) {
  constexpr std::string_view NAME = "Xft.dpi";
  while (!resources.empty()) {
    const std::size_t end = std::min(resources.find('\n'), resources.size());
    std::string_view line = resources.substr(0, end);
    resources.remove_prefix(std::min(end + 1, resources.size()));
    if (!line.starts_with(NAME)) continue;
    line.remove_prefix(NAME.size());
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    if (!line.starts_with(':')) continue;
    line.remove_prefix(1);
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    double dpi = 0;
    const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), dpi);
    if (error != std::errc() || !std::isfinite(dpi) || dpi <= 0) return std::nullopt;
    return dpi;
  }
  return std::nullopt;
}

X11ScreenInput::X11ScreenInput() : _key_symbols(xcb_key_symbols_alloc(_connection.get())) {
  if (!has_extension(_connection, &xcb_test_id)) {
    throw PlatformError("ページ送りの入力に必要な XTEST 拡張が X ディスプレイにありません");
  }
  check_screen_format(_connection);
  // Without MIT-SHM (a remote display) plain GetImage serves, only slower.
  _has_shm = has_extension(_connection, &xcb_shm_id);
}

X11ScreenInput::~X11ScreenInput() {
  release_shared_memory();
}

void X11ScreenInput::release_shared_memory() {
  if (_segment != 0) xcb_shm_detach(_connection.get(), _segment);
  if (_memory != nullptr) shmdt(_memory);
  xcb_flush(_connection.get());
  _segment = 0;
  _memory = nullptr;
  _memory_size = 0;
}

std::uint8_t* X11ScreenInput::shared_memory(std::size_t bytes) {
  if (_memory_size >= bytes) return _memory;
  release_shared_memory();
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) throw PlatformError("画面撮影用の共有メモリを作成できません");
  void* memory = shmat(id, nullptr, 0);
  if (memory == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    throw PlatformError("画面撮影用の共有メモリを割り当てられません");
  }
  const std::uint32_t segment = xcb_generate_id(_connection.get());
  XcbReply<xcb_generic_error_t> error(xcb_request_check(
      _connection.get(), xcb_shm_attach_checked(_connection.get(), segment, id, 0)));
  // Once both sides are attached, marking it removed frees it when the last one detaches,
  // even if this process dies.
  shmctl(id, IPC_RMID, nullptr);
  if (error) {
    shmdt(memory);
    _connection.check();
    throw PlatformError("X サーバーが共有メモリを使えません（エラー " +
                        std::to_string(error->error_code) + "）");
  }
  _segment = segment;
  _memory = static_cast<std::uint8_t*>(memory);
  _memory_size = bytes;
  return _memory;
}

ScreenImage X11ScreenInput::screenshot(int left, int top, int width, int height) {
  ScreenImage image = ScreenImage::black(width, height);
  // GetImage fails for a rectangle that is not wholly on the screen: take the part that is;
  // the rest stays black. The size is asked anew, since RandR may have changed it. Edges in
  // 64 bits: left + width may pass INT_MAX.
  XcbReply<xcb_get_geometry_reply_t> root(xcb_get_geometry_reply(
      _connection.get(), xcb_get_geometry(_connection.get(), _connection.root()), nullptr));
  if (!root) {
    _connection.check();
    throw PlatformError("画面の大きさを読み取れません");
  }
  const std::int64_t x0 = std::max<std::int64_t>(left, 0);
  const std::int64_t y0 = std::max<std::int64_t>(top, 0);
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{left} + width, root->width);
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{top} + height, root->height);
  if (x1 > x0 && y1 > y0) {
    // On the screen, so all four fit in 16 bits; the offsets into the image are below its size.
    copy_from_screen(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                     static_cast<int>(y1 - y0), image, static_cast<std::size_t>(x0 - left),
                     static_cast<std::size_t>(y0 - top));
  }
  return image;
}

void X11ScreenInput::copy_from_screen(int x, int y, int width, int height, ScreenImage& image,
                                      std::size_t into_x, std::size_t into_y) {
  const std::size_t row_bytes = static_cast<std::size_t>(width) * BYTES_PER_PIXEL;
  const std::uint8_t* pixels = nullptr;
  XcbReply<xcb_get_image_reply_t> plain;
  if (_has_shm) {
    std::uint8_t* memory = shared_memory(row_bytes * static_cast<std::size_t>(height));
    XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
        _connection.get(),
        xcb_shm_get_image(_connection.get(), _connection.root(), static_cast<std::int16_t>(x),
                          static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(height), ALL_PLANES, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          _segment, 0),
        nullptr));
    if (!reply) {
      _connection.check();
      throw PlatformError("X サーバーが画面の撮影を拒否しました");
    }
    pixels = memory;
  } else {
    plain.reset(xcb_get_image_reply(
        _connection.get(),
        xcb_get_image(_connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, _connection.root(),
                      static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                      ALL_PLANES),
        nullptr));
    if (!plain) {
      _connection.check();
      throw PlatformError("X サーバーが画面の撮影を拒否しました");
    }
    pixels = xcb_get_image_data(plain.get());
  }
  const std::size_t image_row_bytes = static_cast<std::size_t>(image.width) * BYTES_PER_PIXEL;
  for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row) {
    std::memcpy(image.bgrx.data() + (into_y + row) * image_row_bytes + into_x * BYTES_PER_PIXEL,
                pixels + row * row_bytes, row_bytes);
  }
}

std::optional<double> X11ScreenInput::screen_dpi(int, int, int, int) {
  try {
    const auto resources =
        read_property(_connection, _connection.root(), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING);
    if (resources) return xft_dpi(resources->bytes);
  } catch (const PlatformError&) {
    // A broken connection shows at the next screenshot; the page size is no reason to fail.
  }
  return std::nullopt;
}

void X11ScreenInput::press_key(const std::string& name) {
  const auto known = std::find_if(std::begin(NAMED_KEYS), std::end(NAMED_KEYS),
                                  [&](const NamedKey& key) { return name == key.name; });
  if (known == std::end(NAMED_KEYS)) throw PlatformError("不明なキー名です: \"" + name + "\"");
  XcbReply<xcb_keycode_t> keycodes(xcb_key_symbols_get_keycode(_key_symbols.get(), known->keysym));
  if (!keycodes || keycodes.get()[0] == XCB_NO_SYMBOL) {
    _connection.check();
    throw PlatformError("キーボードに \"" + name + "\" キーがありません");
  }
  const xcb_keycode_t keycode = keycodes.get()[0];
  xcb_test_fake_input(_connection.get(), XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                      0);
  xcb_test_fake_input(_connection.get(), XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                      0);
  _connection.sync();
}

void X11ScreenInput::click(int x, int y) {
  // XTest moves the pointer within the screen; a point off it ends at the nearest edge.
  xcb_test_fake_input(_connection.get(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, _connection.root(),
                      static_cast<std::int16_t>(std::clamp(x, -32768, 32767)),
                      static_cast<std::int16_t>(std::clamp(y, -32768, 32767)), 0);
  xcb_test_fake_input(_connection.get(), XCB_BUTTON_PRESS, LEFT_BUTTON, XCB_CURRENT_TIME, XCB_NONE,
                      0, 0, 0);
  xcb_test_fake_input(_connection.get(), XCB_BUTTON_RELEASE, LEFT_BUTTON, XCB_CURRENT_TIME,
                      XCB_NONE, 0, 0, 0);
  _connection.sync();
}

}  // namespace folivex
