#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace folivex {

inline constexpr const char* SPLIT_RIGHT_TO_LEFT = "右→左";
inline constexpr const char* SPLIT_LEFT_TO_RIGHT = "左→右";
// The page-turn keys as settings and the desktop name them.
inline constexpr const char* KEY_LEFT = "Left";
inline constexpr const char* KEY_RIGHT = "Right";
inline constexpr const char* METHOD_CLICK = "click";
inline constexpr const char* METHOD_KEYBOARD = "keyboard";
// The languages that text can be recognised in, as config.csv names them: Japanese written
// across, Japanese in columns, English.
inline constexpr std::array<std::string_view, 3> RECOGNITION_LANGUAGES = {"jpn", "jpn_vert", "eng"};

// The largest capture rectangle a run accepts, in pixels: its screenshot alone takes 4 bytes a
// pixel, about 400 MB here, and a page must be held while it is saved.
inline constexpr std::int64_t MAX_CAPTURE_PIXELS = 100'000'000;
// The pixel density assumed for a screen that does not tell its own.
inline constexpr double DEFAULT_SCREEN_DPI = 96.0;
// The longest side of a page a document takes: PDF readers need not show a larger one.
inline constexpr double MAX_PAGE_INCHES = 200.0;
// A window whose owner excluded it from screenshots (protected e-book readers): every
// picture of it is black.
inline constexpr const char* CAPTURE_FORBIDDEN_MESSAGE =
    "このウィンドウは画面の撮影を許可していません";
inline constexpr const char* INVALID_SAVE_DIR_MESSAGE = "保存先のフォルダ名が不正です";
inline constexpr const char* CAPTURE_TOO_LARGE_MESSAGE =
    "撮影範囲が大きすぎます（幅×高さは1億ピクセルまでです）";

// Screen rectangle in native pixels; covers columns left..right-1 and rows top..bottom-1.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  // In 64 bits: a span from INT_MIN to INT_MAX does not fit an int.
  std::int64_t width() const { return std::int64_t{right} - left; }
  std::int64_t height() const { return std::int64_t{bottom} - top; }
  // Whether its pixels fit MAX_CAPTURE_PIXELS; an empty rectangle does.
  bool within_capture_limit() const;
  bool operator==(const Rect&) const = default;
};

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// Native handle of a top-level window; 0 means none.
using WindowHandle = std::uint64_t;

// Everything a run needs and the program remembers. A value: build a new one to change it.
// count and interval stay text as typed; they are parsed where they are used.
struct Settings {
  std::string save_dir;
  std::string key = KEY_LEFT;
  std::string count = "1";
  std::string interval = "1.0";
  bool split = false;
  std::string split_order = SPLIT_RIGHT_TO_LEFT;
  bool cover_enabled = false;
  std::string cover_path;
  std::optional<Rect> coords;
  std::string input_method = METHOD_CLICK;
  std::optional<Point> click_point;
  std::string window_title;
  std::string window_executable;
  // After each page turn, wait until the captured rectangle has changed and settled; the
  // interval is then the longest wait for the change.
  bool wait_for_change = false;
  // The language that the pages' text is recognised in for a searchable PDF ("jpn",
  // "jpn_vert", "eng"); empty when there is no recognition.
  std::string recognition_language;
  // Add the pages to the newest capture folder in save_dir, after its last whole page, instead
  // of starting a new folder; count is then the number of pages to add.
  bool continue_run = false;

  bool operator==(const Settings&) const = default;

  // Throws InvalidValueError at the first rule broken.
  void validate() const;
  // The width of a page, which the cover takes too: the rectangle's, or half of it when split.
  // Needs the rectangle, which validation keeps within the capture limit.
  int page_width() const;
  // The page-turn click position; throws InvalidValueError when none is chosen.
  Point page_click_position() const;
};

struct CaptureRequest {
  Settings settings;
  WindowHandle hwnd = 0;
  // The capture folder that a run with continue_run adds to, as UTF-8; empty for the newest in
  // save_dir. Chosen for the session, not kept in the settings.
  std::string continue_folder;

  void validate() const;
};

}  // namespace folivex
