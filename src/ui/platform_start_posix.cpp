#include <QByteArray>
#include <QtGlobal>

#include "ui/platform_start.h"

namespace folivex {

void choose_gui_platform() {
  // The desktop code speaks X11; under Wayland the windows must go through Xwayland too, or
  // the overlays and the page turns would not reach the same screen. Without any X display
  // Qt keeps its own choice, and the desktop code reports the missing display when used.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", QByteArray("xcb"));
  }
}

void attach_parent_console() {}

}  // namespace folivex
