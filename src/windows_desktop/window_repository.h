#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models.h"
#include "windows_desktop/desktop_facilities.h"

namespace folivex {

// One visible, titled top-level window and the executable of its process.
struct WindowInfo {
  WindowHandle hwnd = 0;
  std::string title;
  std::string executable;          // "" when the process cannot be opened or queried
  bool capture_forbidden = false;  // its owner excluded it from screenshots

  bool operator==(const WindowInfo&) const = default;
};

// A visible, titled top-level window as the window chooser lists it.
struct WindowTitle {
  WindowHandle hwnd = 0;
  std::string title;

  bool operator==(const WindowTitle&) const = default;
};

// Lists the top-level windows and finds a remembered one again by title and executable.
// Caches nothing: the window functions are acquired anew for every enumeration, so a missing
// window system fails that call and nothing earlier.
class WindowRepository {
 public:
  // Uses the platform's facilities.
  WindowRepository();
  explicit WindowRepository(std::shared_ptr<DesktopFacilities> facilities);

  // Visible, titled windows in enumeration order (top first) with their executables. A window
  // whose process cannot be told is left out; a failure of the enumeration itself passes out.
  std::vector<WindowInfo> list_windows() const;
  // The one window whose title equals `title` exactly and whose executable equals `executable`
  // up to "/" versus "\" and letter case; nullopt when none or several match. Enumerates nothing
  // when either text is empty.
  std::optional<WindowInfo> find(const std::string& title, const std::string& executable) const;
  // The chooser's list: visible windows with a non-empty title in enumeration order, their
  // titles read exactly as list_windows reads them.
  std::vector<WindowTitle> list_titles() const;

 private:
  std::shared_ptr<DesktopFacilities> _facilities;
};

}  // namespace folivex
