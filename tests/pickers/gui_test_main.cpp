// GoogleTest on a QApplication: the widgets under test need one, on the display the rig gives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleHints>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  // Double clicks that a slow sanitizer build still makes in time.
  QGuiApplication::styleHints()->setMouseDoubleClickInterval(2000);
  return RUN_ALL_TESTS();
}
