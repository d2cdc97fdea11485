#pragma once

#include <ostream>

#include "core/models.h"
#include "windows_desktop/window_repository.h"

// How GoogleTest shows the geometry values in failure messages.
namespace folivex {

inline void PrintTo(const Point& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ")";
}

inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

inline void PrintTo(const WindowTitle& w, std::ostream* os) {
  *os << "(" << w.hwnd << ", \"" << w.title << "\")";
}

}  // namespace folivex
