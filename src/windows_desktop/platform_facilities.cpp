// The one place that picks the desktop backend for the platform being built.
#include "windows_desktop/desktop_facilities.h"

#if defined(_WIN32)
#include "windows_desktop/win32/win32_facilities.h"
#else
#include "windows_desktop/x11/x11_facilities.h"
#endif

namespace folivex {

#if defined(_WIN32)
std::shared_ptr<DesktopFacilities> platform_facilities() {
  return std::make_shared<Win32Facilities>();
}
#else
std::shared_ptr<DesktopFacilities> platform_facilities() {
  return std::make_shared<X11Facilities>();
}
#endif

}  // namespace folivex
