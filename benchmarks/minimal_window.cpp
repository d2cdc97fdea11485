// The floor for start-up: a Qt 6 Widgets program that shows one label.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label("Folivex");
  label.show();
  return app.exec();
}
