#include <QApplication>

#include <exception>

#include "core/errors.h"
#include "ui/app.h"
#include "ui/dialogs.h"
#include "ui/failure_log.h"

int main(int argc, char** argv) {
#if !defined(_WIN32)
  // The desktop code speaks X11; under Wayland the windows must go through Xwayland too, or
  // the overlays and the page turns would not reach the same screen. Without any X display
  // Qt keeps its own choice, and the desktop code reports the missing display when used.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "xcb");
  }
#endif
  QApplication application(argc, argv);
  QApplication::setApplicationName("Folivex");
  try {
    folivex::App app;
    return app.run();
  } catch (const folivex::Error& failure) {
    // Start-up could not create its output folder: nothing else can work.
    folivex::log_failure("起動失敗", failure);
    folivex::QtDialogs().error(nullptr, "エラー", failure.what());
    return 1;
  }
}
