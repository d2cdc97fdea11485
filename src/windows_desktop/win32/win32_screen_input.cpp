#include "windows_desktop/win32/win32_screen_input.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellscalingapi.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <type_traits>

#include "windows_desktop/win32/screen_geometry.h"
#include "windows_desktop/win32/win32_text.h"

namespace folivex {
namespace {

constexpr std::size_t BYTES_PER_PIXEL = ScreenImage::BYTES_PER_PIXEL;

struct NamedKey {
  const char* name;
  WORD virtual_key;
  bool extended;  // the arrows of the arrow block, not those of the number pad
};
constexpr NamedKey NAMED_KEYS[] = {
    {"left", VK_LEFT, true},
    {"right", VK_RIGHT, true},
    {"esc", VK_ESCAPE, false},
};

struct ScreenDcRelease {
  void operator()(HDC dc) const { ReleaseDC(nullptr, dc); }
};
struct DcDelete {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
struct BitmapDelete {
  void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using ScreenDc = std::unique_ptr<std::remove_pointer_t<HDC>, ScreenDcRelease>;
using MemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDelete>;
using Bitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDelete>;

// Selects an object into a device context for as long as it lives.
class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object) : _dc(dc), _previous(SelectObject(dc, object)) {
    if (_previous == nullptr) throw last_error("SelectObject");
  }
  ~Selection() { SelectObject(_dc, _previous); }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

 private:
  HDC _dc;
  HGDIOBJ _previous;
};

PixelRect virtual_desktop() {
  const PixelRect desktop{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                          GetSystemMetrics(SM_CXVIRTUALSCREEN),
                          GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  if (desktop.width <= 0 || desktop.height <= 0) {
    throw PlatformError("入力を送る画面がデスクトップにありません");
  }
  return desktop;
}

struct MonitorList {
  std::vector<PixelRect> bounds;
  std::exception_ptr failure;
};

// No exception may cross user32's frames: a failure stops the enumeration and is rethrown.
BOOL CALLBACK collect_monitor(HMONITOR, HDC, LPRECT bounds, LPARAM list_address) {
  auto& list = *reinterpret_cast<MonitorList*>(list_address);
  try {
    list.bounds.push_back({static_cast<int>(bounds->left), static_cast<int>(bounds->top),
                           static_cast<int>(bounds->right - bounds->left),
                           static_cast<int>(bounds->bottom - bounds->top)});
    return TRUE;
  } catch (...) {
    list.failure = std::current_exception();
    return FALSE;
  }
}

std::vector<PixelRect> monitors() {
  MonitorList list;
  const BOOL completed =
      EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&list));
  if (list.failure) std::rethrow_exception(list.failure);
  if (!completed) throw last_error("EnumDisplayMonitors");
  return std::move(list.bounds);
}

void send(INPUT* inputs, UINT count) {
  // Input that UIPI blocks (into an elevated window) is dropped without any sign of it.
  if (SendInput(count, inputs, sizeof(INPUT)) != count) throw last_error("SendInput");
}

}  // namespace

ScreenImage Win32ScreenInput::screenshot(int left, int top, int width, int height) {
  ScreenImage image = ScreenImage::black(width, height);
  // Each monitor's part separately: what lies on no monitor stays black, gaps included.
  const std::vector<RegionPart> parts = parts_on_monitors({left, top, width, height}, monitors());
  if (parts.empty()) return image;

  const ScreenDc screen(GetDC(nullptr));
  if (!screen) throw last_error("GetDC");
  const MemoryDc memory(CreateCompatibleDC(screen.get()));
  if (!memory) throw last_error("CreateCompatibleDC");
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(format.bmiHeader);
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;  // top row first
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;  // B, G, R, X: rows need no padding
  format.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const Bitmap bitmap(CreateDIBSection(screen.get(), &format, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap) throw last_error("CreateDIBSection");
  std::memset(bits, 0, image.bgrx.size());
  {
    const Selection selection(memory.get(), bitmap.get());
    for (const RegionPart& part : parts) {
      // No CAPTUREBLT: on the composed desktop of every Windows that Qt 6 runs on, the
      // screen's pixels hold layered windows already, and the flag hides the cursor during
      // each copy, which makes it flicker at every look of a run waiting for a page.
      if (!BitBlt(memory.get(), part.into_x, part.into_y, part.on_screen.width,
                  part.on_screen.height, screen.get(), part.on_screen.left, part.on_screen.top,
                  SRCCOPY)) {
        throw last_error("BitBlt");
      }
    }
    GdiFlush();
  }
  std::memcpy(image.bgrx.data(), bits, image.bgrx.size());
  return image;
}

std::optional<double> Win32ScreenInput::screen_dpi(int left, int top, int width, int height) {
  // In 64 bits: a region reaching past the coordinate range still names a monitor.
  const auto clamp = [](std::int64_t value) {
    return static_cast<LONG>(std::clamp<std::int64_t>(value, std::numeric_limits<LONG>::min(),
                                                      std::numeric_limits<LONG>::max()));
  };
  const RECT region{left, top, clamp(std::int64_t(left) + width),
                    clamp(std::int64_t(top) + height)};
  const HMONITOR monitor = MonitorFromRect(&region, MONITOR_DEFAULTTONEAREST);
  UINT dpi_x = 0;
  UINT dpi_y = 0;
  if (monitor == nullptr || GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y) != S_OK ||
      dpi_x == 0) {
    return std::nullopt;
  }
  return static_cast<double>(dpi_x);
}

void Win32ScreenInput::press_key(const std::string& name) {
  const auto known = std::find_if(std::begin(NAMED_KEYS), std::end(NAMED_KEYS),
                                  [&](const NamedKey& key) { return name == key.name; });
  if (known == std::end(NAMED_KEYS)) throw PlatformError("不明なキー名です: \"" + name + "\"");
  INPUT inputs[2] = {};
  for (INPUT& input : inputs) {
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = known->virtual_key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(known->virtual_key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = known->extended ? KEYEVENTF_EXTENDEDKEY : 0;
  }
  inputs[1].ki.dwFlags |= KEYEVENTF_KEYUP;
  send(inputs, 2);
}

void Win32ScreenInput::click(int x, int y) {
  const NormalisedPoint point = normalised_point(x, y, virtual_desktop());
  // The move comes first, so the press lands where the pointer is.
  constexpr DWORD AT_POINT = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
  INPUT inputs[3] = {};
  const DWORD flags[3] = {AT_POINT, AT_POINT | MOUSEEVENTF_LEFTDOWN, AT_POINT | MOUSEEVENTF_LEFTUP};
  for (int i = 0; i < 3; ++i) {
    inputs[i].type = INPUT_MOUSE;
    inputs[i].mi.dx = point.x;
    inputs[i].mi.dy = point.y;
    inputs[i].mi.dwFlags = flags[i];
  }
  send(inputs, 3);
}

}  // namespace folivex
