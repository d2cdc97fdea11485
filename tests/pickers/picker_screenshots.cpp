// Takes the pictures of the three pickers in docs/screenshots/ from the real widgets on the
// virtual display, over a page viewer of its own:
//   tests/tools/with_x11_display.sh build/dev/tests/pickers/pickers_screenshots docs/screenshots
#include <X11/keysym.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <optional>

#include "pickers/desktop_user.h"
#include "pickers/point_selector.h"
#include "pickers/screen_selector.h"
#include "pickers/window_selector.h"

namespace folivex {
namespace {

// The opening of Natsume Sōseki's novel (1905, in the public domain).
constexpr const char* PAGE_TEXT =
    "<h2>吾輩は猫である</h2><p>吾輩は猫である。名前はまだ無い。</p>"
    "<p>どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所でニャーニャー泣いていた"
    "事だけは記憶している。吾輩はここで始めて人間というものを見た。しかもあとで聞くとそれは"
    "書生という人間中で一番獰悪な種族であったそうだ。</p>";

const QRgb DESKTOP = qRgb(58, 82, 110);
const QRgb PAPER = qRgb(251, 248, 239);

bool save(test_support::DesktopUser& user, const QDir& folder, const char* name) {
  const QString path = folder.filePath(name);
  const bool saved = user.screenshot().save(path);
  std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
  return saved;
}

int take_pictures(const QDir& folder) {
  test_support::DesktopUser user;
  user.paint_desktop(DESKTOP);

  QLabel page(QString::fromUtf8(PAGE_TEXT));
  page.setWindowTitle(QString::fromUtf8("吾輩は猫である - ビューア"));
  page.setWordWrap(true);
  page.setAlignment(Qt::AlignTop);
  page.setMargin(40);
  page.setStyleSheet("background: #fbf8ef; color: #222; font-size: 22px;");  // PAPER
  page.setGeometry(380, 60, 520, 700);
  page.show();
  QWidget main_window;
  main_window.setWindowTitle("Folivex");
  main_window.setGeometry(40, 60, 260, 160);
  main_window.show();
  test_support::wait_for([&] { return page.isActiveWindow() || main_window.isActiveWindow(); });

  bool saved = true;
  {
    ScreenRectSelector selector(ScreenRectSelector::DEFAULT_ALPHA, &main_window,
                                Rect{401, 131, 881, 741});
    test_support::wait_for([&] { return selector.root()->isActiveWindow(); });
    user.move({641, 431});
    saved &= user.wait_for_pixel({401, 300}, qRgb(0, 255, 255)) &&
             save(user, folder, "screen_selector.png");
    user.type(XK_Escape);
    selector.wait_until_closed();
    // The next overlay copies the desktop: once it has been repainted without this one.
    saved &= user.wait_for_pixel({1200, 900}, DESKTOP) && user.wait_for_pixel({420, 700}, PAPER);
  }
  {
    ScreenPointSelector selector(&main_window);
    test_support::wait_for([&] { return selector.root()->isActiveWindow(); });
    user.move({860, 720});
    const QLabel& label = *selector.root()->findChild<QLabel*>("instruction");
    const QPoint corner = label.mapToGlobal(QPoint(1, 1));
    saved &= user.wait_for_pixel({corner.x(), corner.y()}, qRgb(0, 0, 0)) &&
             save(user, folder, "point_selector.png");
    user.type(XK_Escape);
    selector.wait_until_closed();
    saved &= user.wait_for_pixel({1200, 900}, DESKTOP) && user.wait_for_pixel({420, 700}, PAPER);
  }
  {
    WindowSelector selector(&main_window);
    QTimer::singleShot(0, [&] {
      test_support::wait_for([&] { return selector.window() && selector.window()->isVisible(); });
      selector.window()->move(560, 420);
      test_support::wait_for([&] { return selector.window()->pos() == QPoint(560, 420); });
      const QListWidget& list = *selector.window()->findChild<QListWidget*>("titles");
      const QPoint inside = list.viewport()->mapToGlobal(
          QPoint(list.viewport()->width() - 4, list.viewport()->height() - 4));
      saved &= user.wait_for_pixel({inside.x(), inside.y()}, list.palette().base().color().rgb()) &&
               save(user, folder, "window_selector.png");
      user.request_close(*selector.window());
    });
    selector.open();
  }
  return saved ? 0 : 1;
}

}  // namespace
}  // namespace folivex

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s output-folder\n", argv[0]);
    return 2;
  }
  return folivex::take_pictures(QDir(argv[1]));
}
