// Without an X display every facility fails with a clear error, and nothing crashes: the
// program starts, and only the calls that need the display fail.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <utility>

#include "windows_desktop/desktop.h"
#include "windows_desktop/platform_error.h"
#include "windows_desktop/window_repository.h"
#include "windows_desktop/x11/x11_screen_input.h"

namespace folivex {
namespace {

std::string failure_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const PlatformError& error) {
    return error.what();
  }
  return "";
}

TEST(X11WithoutDisplay, EveryAcquisitionFailsWithTheReason) {
  struct Case {
    const char* display;  // nullptr: unset
    const char* wayland_display;
    std::string message;
  };
  const Case cases[] = {
      {nullptr, nullptr, "X ディスプレイに接続できません: DISPLAY が設定されていません"},
      {"", nullptr, "X ディスプレイに接続できません: DISPLAY が設定されていません"},
      {nullptr, "wayland-0",
       "X ディスプレイに接続できません: DISPLAY が設定されていません（Xwayland のない Wayland "
       "セッションです）"},
      {":32760", nullptr, "X ディスプレイ \":32760\" に接続できません"},
      {"no such display", nullptr, "X ディスプレイ \"no such display\" に接続できません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display == nullptr ? "unset" : c.display);
    for (const auto& [name, value] :
         {std::pair{"DISPLAY", c.display}, std::pair{"WAYLAND_DISPLAY", c.wayland_display}}) {
      if (value == nullptr) {
        unsetenv(name);
      } else {
        setenv(name, value, 1);
      }
    }
    WindowRepository repository;  // touches nothing yet
    const std::function<void()> calls[] = {
        [] { WindowsDesktop desktop; },
        [&] { repository.list_windows(); },
        [&] { repository.list_titles(); },
        [&] { repository.find("Book", "/usr/bin/viewer"); },
        [] { platform_facilities()->keyboard_hook(); },
        [] { platform_facilities()->window_functions(); },
    };
    for (const auto& call : calls) {
      EXPECT_EQ(failure_of(call).rfind(c.message, 0), 0u) << failure_of(call);
    }
  }
}

TEST(X11ResourceDpi, ReadsXftDpiFromTheResourceText) {
  struct Case {
    std::string resources;
    std::optional<double> dpi;
  };
  const Case cases[] = {
      {"Xft.dpi:\t144\n", 144.0},
      {"Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t120\nXft.hinting:\t1\n", 120.0},
      {"Xft.dpi: 96.5", 96.5},
      {"Xft.dpi :192\n", 192.0},
      {"Xft.dpis:\t144\n", std::nullopt},
      {"*.dpi:\t144\nXterm.dpi:\t144\n", std::nullopt},
      {"Xft.dpi:\t\n", std::nullopt},
      {"Xft.dpi:\tlarge\n", std::nullopt},
      {"Xft.dpi:\t0\n", std::nullopt},
      {"Xft.dpi:\t-96\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resources);
    EXPECT_EQ(xft_dpi(c.resources), c.dpi);
  }
}

}  // namespace
}  // namespace folivex
