#include <QApplication>

#include <exception>

#include "core/errors.h"
#include "ui/app.h"
#include "ui/dialogs.h"
#include "ui/failure_log.h"

int main(int argc, char** argv) {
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
