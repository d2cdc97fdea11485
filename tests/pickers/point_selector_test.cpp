#include "pickers/point_selector.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "pickers/desktop_user.h"
#include "pickers/pixel_mapping.h"
#include "pickers/printing.h"

namespace folivex {
namespace {

using test_support::DesktopUser;
using test_support::wait_for;

class PointSelectorTest : public ::testing::Test {
 protected:
  void SetUp() override { user.set_scene(); }

  // Opens the overlay and waits until it has the keyboard focus.
  std::unique_ptr<ScreenPointSelector> open(QWidget* parent = nullptr) {
    auto selector = std::make_unique<ScreenPointSelector>(parent);
    EXPECT_TRUE(wait_for([&] {
      return selector->root() && selector->root()->isActiveWindow() &&
             user.focus() == selector->root()->winId();
    }));
    return selector;
  }

  // Waits until the overlay has gone and returns what it picked.
  static std::optional<Point> result(ScreenPointSelector& s) {
    QPointer<QWidget> root = s.root();
    s.wait_until_closed();
    EXPECT_TRUE(root.isNull());
    return s.point();
  }

  DesktopUser user;
};

// Odd positions fall between Qt's logical pixels at QT_SCALE_FACTOR=2.
TEST_F(PointSelectorTest, PressPicksTheNativeScreenPointAndClosesAtOnce) {
  for (const Point at : {Point{101, 203}, Point{0, 0}, Point{1279, 1023}, Point{641, 13}}) {
    SCOPED_TRACE(::testing::Message() << at.x << "," << at.y);
    auto selector = open();
    QPointer<QWidget> root = selector->root();
    ASSERT_TRUE(user.move(at));
    ASSERT_TRUE(user.press());
    // On the press itself, before any release.
    EXPECT_TRUE(root.isNull() || root->isHidden());
    EXPECT_EQ(result(*selector), at);
    user.let_go();  // over no window of ours any more
  }
}

TEST_F(PointSelectorTest, PressOnTheInstructionPicksThePointUnderThePointer) {
  auto selector = open();
  const QLabel& label = *selector->root()->findChild<QLabel*>("instruction");
  const Point on_label = PixelMapping::of(label).native_pixel(label.mapToGlobal(QPointF(3, 5)));
  ASSERT_TRUE(user.move(on_label));
  ASSERT_TRUE(user.press());
  EXPECT_EQ(result(*selector), on_label);
  user.let_go();
}

TEST_F(PointSelectorTest, OtherButtonsAndKeysDoNothing) {
  auto selector = open();
  ASSERT_TRUE(user.click({301, 401}, 3));
  ASSERT_TRUE(user.click({303, 403}, 2));
  ASSERT_TRUE(user.type(XK_a));
  ASSERT_TRUE(user.type(XK_Return));
  EXPECT_TRUE(selector->root()->isVisible());
  EXPECT_EQ(selector->point(), std::nullopt);
  ASSERT_TRUE(user.type(XK_Escape));
  EXPECT_EQ(result(*selector), std::nullopt);
}

TEST_F(PointSelectorTest, EscAndTheCloseRequestLeaveThePointUnset) {
  for (const bool escape : {true, false}) {
    auto selector = open();
    if (escape) {
      ASSERT_TRUE(user.type(XK_Escape));
    } else {
      user.request_close(*selector->root());
    }
    EXPECT_EQ(result(*selector), std::nullopt);
  }
}

// Dims the whole desktop (here by painting it darkened: no compositing manager runs), shows a
// crosshair and the instruction in white on black at the top, centred, 20 pixels down, and
// keeps the input to itself.
TEST_F(PointSelectorTest, ShowsTheInstructionOverTheDarkenedDesktopAndTakesTheInput) {
  QWidget main_window;
  main_window.setWindowTitle("Folivex");
  main_window.setGeometry(20, 200, 100, 60);  // clear of the pixels looked at below
  main_window.show();
  user.show_window(test_support::OTHER_WINDOW, qRgb(40, 40, 40));
  auto selector = open(&main_window);
  const QWidget& root = *selector->root();
  EXPECT_EQ(user.native_geometry(root), QRect(0, 0, 1280, 1024));
  EXPECT_TRUE(user.has_wm_state(root, "_NET_WM_STATE_ABOVE"));
  EXPECT_EQ(QApplication::activeModalWidget(), &root);
  EXPECT_EQ(root.cursor().shape(), Qt::CrossCursor);

  const QLabel& label = *root.findChild<QLabel*>("instruction");
  EXPECT_EQ(label.text(), QString::fromUtf8("ページ送りのクリック位置を選択（Escで取消）"));
  EXPECT_EQ(label.y(), 20);
  EXPECT_LE(std::abs(label.geometry().center().x() - root.width() / 2), 1);
  const Point corner = PixelMapping::of(label).native_pixel(label.mapToGlobal(QPointF(1, 1)));
  ASSERT_TRUE(user.wait_for_pixel(corner, qRgb(0, 0, 0)));
  EXPECT_TRUE(user.wait_for_pixel({1200, 600}, test_support::darkened(test_support::DESKTOP_COLOUR,
                                                                      ScreenPointSelector::ALPHA)));

  ASSERT_TRUE(user.type(XK_Escape));
  EXPECT_EQ(result(*selector), std::nullopt);
}

}  // namespace
}  // namespace folivex
