#include "core/models.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "core/errors.h"
#include "core/number_parser.h"
#include "core/paths.h"
#include "core/unicode_text.h"

namespace folivex {
namespace {

bool is_blank(const std::string& text) {
  for (const char32_t c : code_points(text)) {
    if (!is_white_space(c)) return false;
  }
  return true;
}

bool is_regular_file(const std::string& utf8_path) {
  if (utf8_path.empty()) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(path_from_utf8(utf8_path), error);
}

}  // namespace

bool Rect::within_capture_limit() const {
  const std::int64_t w = std::max<std::int64_t>(width(), 0);
  const std::int64_t h = std::max<std::int64_t>(height(), 0);
  // Each side is below 2^33, so the product is formed only once neither side alone is too much.
  return w <= MAX_CAPTURE_PIXELS && h <= MAX_CAPTURE_PIXELS && w * h <= MAX_CAPTURE_PIXELS;
}

void Settings::validate() const {
  if (is_blank(save_dir)) throw InvalidValueError("保存先を指定してください");
  // The operating system would read the path only up to the NUL.
  if (save_dir.find('\0') != std::string::npos) {
    throw InvalidValueError(INVALID_SAVE_DIR_MESSAGE);
  }
  if (!coords) throw InvalidValueError("座標未設定");
  if (coords->right <= coords->left || coords->bottom <= coords->top ||
      (split && coords->width() < 2)) {
    throw InvalidValueError("撮影範囲が不正です");
  }
  if (!coords->within_capture_limit()) throw InvalidValueError(CAPTURE_TOO_LARGE_MESSAGE);
  std::int64_t pages = 0;
  double wait = 0;
  try {
    pages = parse_integer(count);
    wait = parse_real(interval);
  } catch (const InvalidValueError&) {
    throw InvalidValueError("ページ数または間隔が不正です");
  }
  if (pages < 1 || !std::isfinite(wait) || wait < 0) {
    throw InvalidValueError("ページ数は1以上、間隔は0以上の有限値にしてください");
  }
  if ((key != KEY_LEFT && key != KEY_RIGHT) ||
      (input_method != METHOD_CLICK && input_method != METHOD_KEYBOARD)) {
    throw InvalidValueError("ページ送り設定が不正です");
  }
  if (split_order != SPLIT_RIGHT_TO_LEFT && split_order != SPLIT_LEFT_TO_RIGHT) {
    throw InvalidValueError("分割順序が不正です");
  }
  // A click point is two integers by construction, so its form cannot be wrong here.
  if (!click_point && input_method == METHOD_CLICK) {
    throw InvalidValueError("クリック位置を選択してください");
  }
  if (cover_enabled && !is_regular_file(cover_path)) {
    throw InvalidValueError("表紙画像が見つかりません");
  }
}

int Settings::page_width() const {
  const int width = static_cast<int>(coords.value().width());
  return split ? width / 2 : width;
}

Point Settings::page_click_position() const {
  if (!click_point) throw InvalidValueError("クリック位置を選択してください");
  return *click_point;
}

void CaptureRequest::validate() const {
  settings.validate();
  if (hwnd == 0) throw InvalidValueError("ウィンドウ未選択");
}

}  // namespace folivex
