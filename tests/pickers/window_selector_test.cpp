#include "pickers/window_selector.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "pickers/desktop_user.h"
#include "pickers/pixel_mapping.h"
#include "pickers/printing.h"
#include "windows_desktop/platform_error.h"

namespace folivex {
namespace {

using test_support::DesktopUser;
using test_support::wait_for;

// Facilities without a window system: every acquisition fails, as with no display.
class MissingFacilities : public DesktopFacilities {
 public:
  std::unique_ptr<ScreenInput> screen_input() override { throw missing(); }
  std::unique_ptr<WindowFunctions> window_functions() override { throw missing(); }
  std::unique_ptr<KeyboardHook> keyboard_hook() override { throw missing(); }

 private:
  static PlatformError missing() { return PlatformError("cannot open display"); }
};

Point native_point(const QWidget& widget, QPointF local) {
  return PixelMapping::of(widget).native_pixel(widget.mapToGlobal(local));
}

class WindowSelectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_window.setWindowTitle("Folivex");
    main_window.setGeometry(300, 380, 200, 80);  // on the screen at either scale
    main_window.show();
    ASSERT_TRUE(wait_for([&] { return main_window.windowHandle()->isExposed(); }));
  }

  // Runs `steps` once the chooser shows, inside `open`, and returns what `open` returns. A
  // chooser that the steps left open is closed and reported.
  std::optional<WindowTitle> open(WindowSelector& selector,
                                  const std::function<void(QWidget&, QListWidget&)>& steps) {
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(wait_for([&] {
        return selector.window() && selector.window()->windowHandle() &&
               selector.window()->windowHandle()->isExposed();
      }));
      QWidget& chooser = *selector.window();
      steps(chooser, *chooser.findChild<QListWidget*>("titles"));
      if (!wait_for([&] { return selector.window() == nullptr; })) {
        ADD_FAILURE() << "the chooser is still open";
        delete selector.window();
      }
    });
    return selector.open();
  }

  // The native screen position of a line, a little in from its left end.
  static Point line(const QListWidget& list, int row) {
    const QRectF bounds = list.visualItemRect(list.item(row));
    return native_point(*list.viewport(), QPointF(bounds.left() + 10, bounds.center().y()));
  }

  static int row_of(const WindowSelector& selector, WindowHandle hwnd) {
    const auto& titles = selector.titles();
    const auto found = std::find_if(titles.begin(), titles.end(),
                                    [&](const WindowTitle& t) { return t.hwnd == hwnd; });
    return found == titles.end() ? -1 : static_cast<int>(found - titles.begin());
  }

  DesktopUser user;
  QWidget main_window;
};

TEST_F(WindowSelectorTest, ListsTheVisibleTitledWindowsAndReturnsTheLineDoubleClicked) {
  const xcb_window_t book = user.show_window({40, 40, 160, 90}, qRgb(90, 90, 90), "Book");
  const xcb_window_t first_twin = user.show_window({40, 200, 160, 90}, qRgb(90, 90, 90), "双子");
  const xcb_window_t second_twin = user.show_window({40, 360, 160, 90}, qRgb(90, 90, 90), "双子");
  user.show_window({40, 520, 160, 90}, qRgb(90, 90, 90));  // visible, no title
  user.hidden_window("Hidden");

  for (const xcb_window_t twin : {first_twin, second_twin}) {
    WindowSelector selector(&main_window);
    const std::optional<WindowTitle> chosen =
        open(selector, [&](QWidget& chooser, QListWidget& list) {
          EXPECT_EQ(chooser.parentWidget(), &main_window);
          ASSERT_EQ(list.count(), static_cast<int>(selector.titles().size()));
          for (int row = 0; row < list.count(); ++row) {
            EXPECT_EQ(list.item(row)->text().toStdString(), selector.titles()[row].title);
          }
          const int row = row_of(selector, twin);
          ASSERT_GE(row, 0);
          ASSERT_TRUE(user.double_click(line(list, row)));
        });
    EXPECT_EQ(chosen, (WindowTitle{twin, "双子"}));
    EXPECT_EQ(selector.selected(), chosen);

    // Top of the stack first; the main window is listed; untitled and hidden ones are not.
    EXPECT_LT(row_of(selector, second_twin), row_of(selector, first_twin));
    EXPECT_LT(row_of(selector, first_twin), row_of(selector, book));
    EXPECT_GE(row_of(selector, main_window.winId()), 0);
    for (const WindowTitle& entry : selector.titles()) {
      EXPECT_NE(entry.title, "");
      EXPECT_NE(entry.title, "Hidden");
    }
  }
}

TEST_F(WindowSelectorTest, ADoubleClickWithNoLineSelectedDoesNothingAndClosingReturnsNothing) {
  WindowSelector selector(&main_window);
  const std::optional<WindowTitle> chosen =
      open(selector, [&](QWidget& chooser, QListWidget& list) {
        const QWidget& area = *list.viewport();
        ASSERT_TRUE(user.double_click(native_point(area, QPointF(5, area.height() - 3))));
        EXPECT_TRUE(list.selectedItems().isEmpty());
        EXPECT_TRUE(chooser.isVisible());
        user.request_close(chooser);
      });
  EXPECT_EQ(chosen, std::nullopt);
  EXPECT_EQ(selector.selected(), std::nullopt);
}

TEST_F(WindowSelectorTest, EveryOpenStartsAfresh) {
  user.show_window({40, 40, 160, 90}, qRgb(90, 90, 90), "Book");
  WindowSelector selector(&main_window);
  ASSERT_TRUE(open(selector, [&](QWidget&, QListWidget& list) {
    ASSERT_TRUE(user.double_click(line(list, 0)));
  }));
  EXPECT_EQ(open(selector, [&](QWidget& chooser, QListWidget&) { user.request_close(chooser); }),
            std::nullopt);
  EXPECT_EQ(selector.selected(), std::nullopt);
}

TEST_F(WindowSelectorTest, ATitleOfAnyLengthIsListedAndReturnedWhole) {
  std::string title;
  for (int i = 0; i < 40; ++i) title += "とても長い題名の本 " + std::to_string(i) + " ";
  const xcb_window_t window = user.show_window({40, 40, 160, 90}, qRgb(90, 90, 90), title);
  WindowSelector selector(&main_window);
  const std::optional<WindowTitle> chosen = open(selector, [&](QWidget&, QListWidget& list) {
    const int row = row_of(selector, window);
    ASSERT_GE(row, 0);
    EXPECT_EQ(list.item(row)->text().toStdString(), title);
    ASSERT_TRUE(user.double_click(line(list, row)));
  });
  EXPECT_EQ(chosen, (WindowTitle{window, title}));
}

TEST_F(WindowSelectorTest, TheMainWindowStaysUsableBesideIt) {
  auto* button = new QPushButton("main", &main_window);
  button->setGeometry(10, 10, 120, 40);
  button->show();
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });

  WindowSelector selector(&main_window);
  open(selector, [&](QWidget& chooser, QListWidget&) {
    chooser.move(0, 0);  // clear of the main window
    ASSERT_TRUE(wait_for([&] { return chooser.pos() == QPoint(0, 0); }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_TRUE(user.click(native_point(*button, QRectF(button->rect()).center())));
    EXPECT_EQ(clicks, 1);
    user.request_close(chooser);
  });
}

TEST_F(WindowSelectorTest, TheListIsSixtyCharactersWideFillsTheWindowAndHasNoScrollBar) {
  WindowSelector selector(&main_window);
  open(selector, [&](QWidget& chooser, QListWidget& list) {
    const int sixty = list.fontMetrics().horizontalAdvance(QLatin1Char('0')) * 60;
    EXPECT_EQ(list.width(), sixty + 2 * list.frameWidth());
    EXPECT_EQ(list.size(), chooser.size());
    EXPECT_EQ(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(list.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    chooser.resize(chooser.width() + 100, chooser.height() + 50);
    EXPECT_TRUE(wait_for([&] { return list.size() == chooser.size(); }));
    user.request_close(chooser);
  });
}

TEST_F(WindowSelectorTest, AFailingEnumerationPassesOutBeforeAnyWindowExists) {
  const auto windows_before = QApplication::topLevelWidgets().size();
  WindowSelector selector(&main_window, WindowRepository(std::make_shared<MissingFacilities>()));
  EXPECT_THROW(
      {
        try {
          selector.open();
        } catch (const PlatformError& error) {
          EXPECT_STREQ(error.what(), "cannot open display");
          throw;
        }
      },
      PlatformError);
  EXPECT_EQ(QApplication::topLevelWidgets().size(), windows_before);
  EXPECT_EQ(selector.window(), nullptr);
}

}  // namespace
}  // namespace folivex
