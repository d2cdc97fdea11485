#pragma once

#include <windows.h>

namespace folivex::test_support {

// 32-bit rows, top row first: how the test windows keep their pixels, for GetDIBits and
// SetDIBitsToDevice.
inline BITMAPINFO top_down_bgrx(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace folivex::test_support
