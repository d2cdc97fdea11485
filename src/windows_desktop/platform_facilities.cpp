// The one place that picks the desktop backend for the platform being built.
#include "windows_desktop/desktop_facilities.h"

#if defined(_WIN32)
#include "windows_desktop/platform_error.h"
#else
#include "windows_desktop/x11/x11_facilities.h"
#endif

namespace folivex {

#if defined(_WIN32)
namespace {

// Stands in until the Win32 facilities are built: every acquisition fails, as on a machine
// without the window system, so the program still starts.
class MissingFacilities : public DesktopFacilities {
 public:
  std::unique_ptr<ScreenInput> screen_input() override { throw missing(); }
  std::unique_ptr<WindowFunctions> window_functions() override { throw missing(); }
  std::unique_ptr<KeyboardHook> keyboard_hook() override { throw missing(); }

 private:
  static PlatformError missing() { return PlatformError("no desktop backend in this build"); }
};

}  // namespace

std::shared_ptr<DesktopFacilities> platform_facilities() {
  return std::make_shared<MissingFacilities>();
}
#else
std::shared_ptr<DesktopFacilities> platform_facilities() {
  return std::make_shared<X11Facilities>();
}
#endif

}  // namespace folivex
