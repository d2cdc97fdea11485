#include "windows_desktop/desktop_facilities.h"
#include "windows_desktop/platform_error.h"

namespace folivex {
namespace {

// Stands in until a backend is built: every acquisition fails, as on a machine without the
// window system, so the program still starts.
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

}  // namespace folivex
