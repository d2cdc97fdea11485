#include <QApplication>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/make_pdf_command.h"
#include "core/errors.h"
#include "core/paths.h"
#include "ui/app.h"
#include "ui/dialogs.h"
#include "ui/failure_log.h"
#include "ui/platform_start.h"

namespace {

// folivex --make-pdf …: no display and no GUI; messages on standard error.
int make_pdf(int argc, char** argv) {
  folivex::attach_parent_console();
  // The arguments as the system gave them (on Windows in UTF-16, not the ANSI argv).
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  std::vector<std::string> rest;
  for (qsizetype i = 2; i < arguments.size(); ++i) rest.push_back(arguments[i].toStdString());
  return folivex::make_pdf_main(
      rest, folivex::path_from_utf8(QCoreApplication::applicationDirPath().toStdString()),
      std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "--make-pdf") return make_pdf(argc, argv);
  folivex::choose_gui_platform();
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
