#include "pickers/screen_selector.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "pickers/desktop_user.h"
#include "pickers/native_pointer_log.h"
#include "pickers/pixel_mapping.h"
#include "pickers/point_selector.h"
#include "pickers/printing.h"
#include "pickers/window_system.h"
#include "windows_desktop/fake_facilities.h"

namespace folivex {
namespace {

using test_support::DesktopUser;
using test_support::wait_for;

const QRgb CYAN = qRgb(0, 255, 255);
const QRgb WHITE = qRgb(255, 255, 255);
const QString PROMPT = QString::fromUtf8("ドラッグして撮影範囲を作成");

// Positions are odd so that at QT_SCALE_FACTOR=2 they fall between Qt's logical pixels.
constexpr Rect SAVED{201, 301, 601, 701};

QString status_of(const Rect& r) {
  return QString::fromUtf8("(%1, %2) → (%3, %4)\u3000%5 × %6px")
      .arg(r.left)
      .arg(r.top)
      .arg(r.right)
      .arg(r.bottom)
      .arg(r.width())
      .arg(r.height());
}

// The native screen pixel at the centre of a widget.
Point centre_of(const QWidget& widget) {
  return PixelMapping::of(widget).native_pixel(widget.mapToGlobal(QRectF(widget.rect()).center()));
}

class ScreenSelectorTest : public ::testing::Test {
 protected:
  void SetUp() override { user.set_scene(); }

  // Opens the overlay and waits until it has the keyboard focus and has drawn once.
  std::unique_ptr<ScreenRectSelector> open(std::optional<Rect> initial = std::nullopt,
                                           QWidget* parent = nullptr) {
    auto selector =
        std::make_unique<ScreenRectSelector>(ScreenRectSelector::DEFAULT_ALPHA, parent, initial);
    EXPECT_TRUE(wait_for([&] {
      return selector->root() && selector->root()->isActiveWindow() &&
             user.focus() == selector->root()->winId();
    }));
    return selector;
  }

  static QLabel& status(const ScreenRectSelector& s) {
    return *s.root()->findChild<QLabel*>("status");
  }
  static QPushButton& confirm_btn(const ScreenRectSelector& s) {
    return *s.root()->findChild<QPushButton*>("confirm_btn");
  }
  static QWidget& canvas(const ScreenRectSelector& s) {
    return *s.root()->findChild<QWidget*>("canvas");
  }

  // Waits until the overlay has gone and returns what it confirmed.
  static std::optional<Rect> result(ScreenRectSelector& s) {
    QPointer<QWidget> root = s.root();
    s.wait_until_closed();
    EXPECT_TRUE(root.isNull());
    return s.coords();
  }

  DesktopUser user;
};

TEST_F(ScreenSelectorTest, WithoutARectangleItPromptsAndNothingConfirms) {
  auto selector = open();
  EXPECT_EQ(status(*selector).text(), PROMPT);
  EXPECT_FALSE(confirm_btn(*selector).isEnabled());

  ASSERT_TRUE(user.type(XK_Return));
  ASSERT_TRUE(user.type(XK_Right, true));
  ASSERT_TRUE(user.click(centre_of(confirm_btn(*selector))));
  EXPECT_TRUE(selector->root()->isVisible());
  EXPECT_EQ(selector->editor().bounds(), std::nullopt);
  EXPECT_EQ(status(*selector).text(), PROMPT);
  const QImage screen = user.screenshot();
  for (int y = 0; y < screen.height(); y += 3) {
    for (int x = 0; x < screen.width(); x += 3)
      ASSERT_NE(screen.pixel(x, y), CYAN) << x << "," << y;
  }

  ASSERT_TRUE(user.type(XK_Escape));
  EXPECT_EQ(result(*selector), std::nullopt);
}

TEST_F(ScreenSelectorTest, WithTheSavedRectangleEnterReturnsIt) {
  auto selector = open(SAVED);
  EXPECT_EQ(status(*selector).text(), status_of(SAVED));
  EXPECT_TRUE(confirm_btn(*selector).isEnabled());
  EXPECT_TRUE(user.wait_for_pixel({SAVED.left, 400}, CYAN));

  ASSERT_TRUE(user.type(XK_Return));
  EXPECT_EQ(result(*selector), SAVED);
}

// The frame is 2 pixels wide, centred on the rectangle's edges; the handles cover it; the
// desktop shows through darkened to 70 % although no compositing manager runs.
TEST_F(ScreenSelectorTest, DrawsTheFrameAndHandlesAtScreenPositionsOverTheDarkenedDesktop) {
  constexpr Rect r{101, 151, 501, 451};
  auto selector = open(r);
  ASSERT_TRUE(user.wait_for_pixel({r.left, 220}, CYAN));
  const QImage screen = user.screenshot();
  const QRgb dark =
      test_support::darkened(test_support::DESKTOP_COLOUR, ScreenRectSelector::DEFAULT_ALPHA);

  for (const int x : {r.left - 1, r.left, r.right - 1, r.right}) {
    EXPECT_EQ(screen.pixel(x, 220), CYAN) << "column " << x;
  }
  for (const int y : {r.top - 1, r.top, r.bottom - 1, r.bottom}) {
    EXPECT_EQ(screen.pixel(200, y), CYAN) << "row " << y;
  }
  const std::vector<Point> handles = {{101, 151}, {301, 151}, {501, 151}, {101, 301},
                                      {501, 301}, {101, 451}, {301, 451}, {501, 451}};
  for (const Point& h : handles) EXPECT_EQ(screen.pixel(h.x, h.y), WHITE) << h.x << "," << h.y;
  for (const Point& p : {Point{r.left + 12, 220}, Point{r.left - 12, 220}, Point{300, 300},
                         Point{1200, 600}, Point{5, 5}}) {
    EXPECT_TRUE(test_support::close_colours(screen.pixel(p.x, p.y), dark))
        << p.x << "," << p.y << ": " << std::hex << screen.pixel(p.x, p.y);
  }
  ASSERT_TRUE(user.type(XK_Escape));
}

// As on a desktop whose first monitor is not the one at the origin.
TEST_F(ScreenSelectorTest, WhenTheCanvasIsNotAtTheScreenOriginPositionsStayScreenPositions) {
  auto selector = open(SAVED);
  QWidget& root = *selector->root();
  root.move(50, 30);
  const int ratio = static_cast<int>(root.devicePixelRatioF());
  ASSERT_TRUE(
      wait_for([&] { return user.native_geometry(root).topLeft() == QPoint(50, 30) * ratio; }));
  ASSERT_TRUE(user.type(XK_Right));  // redraws, now from the canvas's new position
  ASSERT_TRUE(user.type(XK_Left));
  EXPECT_TRUE(user.wait_for_pixel({SAVED.left, 400}, CYAN));

  ASSERT_TRUE(user.drag({801, 151}, {1001, 353}));
  EXPECT_TRUE(user.wait_for_pixel({801, 180}, CYAN));
  ASSERT_TRUE(user.type(XK_Return));
  EXPECT_EQ(result(*selector), (Rect{801, 151, 1001, 353}));
}

TEST_F(ScreenSelectorTest, WithACompositorTheWindowItselfIsTranslucent) {
  user.claim_compositor();
  auto selector = open(SAVED);
  const std::optional<std::uint32_t> opacity =
      user.cardinal(*selector->root(), "_NET_WM_WINDOW_OPACITY");
  ASSERT_TRUE(opacity);
  EXPECT_NEAR(*opacity / double(0xffffffffu), 0.3, 1.0 / 255);  // Qt keeps 8 bits of it
  // Nothing blends here, so the black window shows as it is: no copy of the desktop.
  ASSERT_TRUE(user.wait_for_pixel({SAVED.left, 400}, CYAN));
  EXPECT_EQ(user.screenshot().pixel(1200, 600), qRgb(0, 0, 0));
  ASSERT_TRUE(user.type(XK_Escape));
}

TEST_F(ScreenSelectorTest, CoversTheDesktopOnTopAndTakesTheInput) {
  QWidget main_window;
  main_window.setWindowTitle("Folivex");
  main_window.show();
  user.show_window(test_support::OTHER_WINDOW, qRgb(40, 40, 40));  // the focus is elsewhere again

  auto selector = open(std::nullopt, &main_window);
  EXPECT_EQ(user.native_geometry(*selector->root()), QRect(0, 0, 1280, 1024));
  EXPECT_TRUE(user.has_wm_state(*selector->root(), "_NET_WM_STATE_ABOVE"));
  EXPECT_EQ(QApplication::activeModalWidget(), selector->root());
  ASSERT_TRUE(user.type(XK_Escape));
  EXPECT_EQ(result(*selector), std::nullopt);
}

TEST_F(ScreenSelectorTest, ToolbarSitsAtTheBottomCentreAndKeepsItsPressesToItself) {
  auto selector = open();
  const QWidget& root = *selector->root();
  const QWidget& toolbar = *root.findChild<QWidget*>("toolbar");
  EXPECT_EQ(toolbar.geometry().bottom() + 1, root.height() - 12);
  EXPECT_LE(std::abs(toolbar.geometry().center().x() - root.width() / 2), 1);
  EXPECT_EQ(root.findChild<QLabel*>("help")->text(),
            QString::fromUtf8("枠内：移動\u3000辺・角：サイズ変更\u3000枠外：描き直し\n"
                              "矢印：1px移動（Shiftで10px）"));
  EXPECT_EQ(confirm_btn(*selector).text(), QString::fromUtf8("確定（Enter）"));
  EXPECT_EQ(root.findChild<QPushButton*>("cancel_btn")->text(), QString::fromUtf8("取消（Esc）"));

  const Point on_help = centre_of(*root.findChild<QLabel*>("help"));
  ASSERT_TRUE(user.move(on_help));
  ASSERT_TRUE(user.press());
  ASSERT_TRUE(user.move({101, 101}));
  ASSERT_TRUE(user.release());
  EXPECT_EQ(selector->editor().bounds(), std::nullopt);
  EXPECT_EQ(status(*selector).text(), PROMPT);
  ASSERT_TRUE(user.type(XK_Escape));
}

struct DragCase {
  std::string name;
  std::optional<Rect> initial;
  Point from;
  Point to;
  std::optional<Rect> expected;
};

void PrintTo(const DragCase& c, std::ostream* os) {
  *os << c.name;
}

class ScreenSelectorDrag : public ScreenSelectorTest,
                           public ::testing::WithParamInterface<DragCase> {};

TEST_P(ScreenSelectorDrag, EditsTheRectangleAndTheConfirmButtonTakesIt) {
  const DragCase& c = GetParam();
  auto selector = open(c.initial);
  const QString status_before = status(*selector).text();

  ASSERT_TRUE(user.drag(c.from, c.to));
  EXPECT_EQ(selector->editor().bounds(), c.expected);
  EXPECT_EQ(status(*selector).text(), c.expected ? status_of(*c.expected) : status_before);
  ASSERT_TRUE(confirm_btn(*selector).isEnabled());

  ASSERT_TRUE(user.click(centre_of(confirm_btn(*selector))));
  EXPECT_EQ(result(*selector), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenSelectorDrag,
    ::testing::Values(
        DragCase{"SpanNew", std::nullopt, {101, 203}, {701, 803}, Rect{101, 203, 701, 803}},
        DragCase{"SpanNewBackwards", SAVED, {701, 803}, {101, 203}, Rect{101, 203, 701, 803}},
        DragCase{"Move", SAVED, {401, 501}, {451, 553}, Rect{251, 353, 651, 753}},
        DragCase{"RightEdge", SAVED, {605, 501}, {705, 401}, Rect{201, 301, 701, 701}},
        DragCase{"TopLeftCorner", SAVED, {199, 299}, {101, 151}, Rect{103, 153, 601, 701}},
        DragCase{"MovePartlyOffTheScreen",
                 Rect{51, 101, 451, 401},
                 {251, 251},
                 {1, 251},
                 Rect{-199, 101, 201, 401}},
        DragCase{"ClickInPlaceOutsideTheFrame", SAVED, {901, 901}, {901, 901}, SAVED}),
    [](const auto& test_case) { return test_case.param.name; });

TEST_F(ScreenSelectorTest, ArrowsNudgeOnePixelAndTenWithShift) {
  struct Nudge {
    std::uint32_t key;
    bool shift;
    Rect expected;
  };
  auto selector = open(SAVED);
  for (const Nudge& n : std::vector<Nudge>{{XK_Right, false, {202, 301, 602, 701}},
                                           {XK_Right, true, {212, 301, 612, 701}},
                                           {XK_Left, false, {211, 301, 611, 701}},
                                           {XK_Up, true, {211, 291, 611, 691}},
                                           {XK_Down, false, {211, 292, 611, 692}},
                                           {XK_Left, true, {201, 292, 601, 692}}}) {
    ASSERT_TRUE(user.type(n.key, n.shift));
    EXPECT_EQ(selector->editor().bounds(), n.expected);
    EXPECT_EQ(status(*selector).text(), status_of(n.expected));
  }
  ASSERT_TRUE(user.type(XK_Return));
  EXPECT_EQ(result(*selector), (Rect{201, 292, 601, 692}));
}

TEST_F(ScreenSelectorTest, ArrowsCarryTheRectangleWhollyOffTheScreenAndItCanBeConfirmed) {
  auto selector = open(Rect{0, 0, 100, 100});
  for (int i = 0; i < 11; ++i) ASSERT_TRUE(user.type(XK_Left, true));
  ASSERT_TRUE(user.type(XK_KP_Enter));
  EXPECT_EQ(result(*selector), (Rect{-110, 0, -10, 100}));
}

TEST_F(ScreenSelectorTest, TheSecondPressOfADoubleClickStartsAnEditToo) {
  auto selector = open(SAVED);
  ASSERT_TRUE(user.click_and_press({401, 501}));
  ASSERT_TRUE(user.move({421, 531}));
  ASSERT_TRUE(user.release());
  EXPECT_EQ(selector->editor().bounds(), (Rect{221, 331, 621, 731}));
  ASSERT_TRUE(user.type(XK_Escape));
}

TEST_F(ScreenSelectorTest, EnterDuringADragConfirmsTheLastDragStep) {
  auto selector = open(SAVED);
  ASSERT_TRUE(user.move({101, 101}));
  ASSERT_TRUE(user.press());
  ASSERT_TRUE(user.move({301, 251}));
  ASSERT_TRUE(user.type(XK_Return));
  user.let_go();
  EXPECT_EQ(result(*selector), (Rect{101, 101, 301, 251}));
}

TEST_F(ScreenSelectorTest, EscTheCancelButtonAndTheCloseRequestLeaveCoordsUnset) {
  enum class Way { ESC, CANCEL_BUTTON, CLOSE_REQUEST };
  for (const Way way : {Way::ESC, Way::CANCEL_BUTTON, Way::CLOSE_REQUEST}) {
    SCOPED_TRACE(static_cast<int>(way));
    auto selector = open(SAVED);
    ASSERT_TRUE(user.drag({101, 101}, {301, 251}));
    ASSERT_TRUE(user.type(XK_Right, true));
    switch (way) {
      case Way::ESC:
        ASSERT_TRUE(user.type(XK_Escape));
        break;
      case Way::CANCEL_BUTTON:
        ASSERT_TRUE(user.click(centre_of(*selector->root()->findChild<QWidget*>("cancel_btn"))));
        break;
      case Way::CLOSE_REQUEST:
        user.request_close(*selector->root());
        break;
    }
    EXPECT_EQ(result(*selector), std::nullopt);
  }
}

TEST_F(ScreenSelectorTest, PointerShapeFollowsTheZoneUnderIt) {
  auto selector = open(SAVED);
  QWidget& surface = canvas(*selector);
  EXPECT_FALSE(surface.testAttribute(Qt::WA_SetCursor));  // the default until the first move

  struct Zone {
    Point at;
    Qt::CursorShape shape;
  };
  for (const Zone& zone : std::vector<Zone>{{{101, 101}, Qt::CrossCursor},
                                            {{401, 501}, Qt::SizeAllCursor},
                                            {{401, 297}, Qt::SizeVerCursor},
                                            {{401, 707}, Qt::SizeVerCursor},
                                            {{195, 501}, Qt::SizeHorCursor},
                                            {{609, 501}, Qt::SizeHorCursor},
                                            {{201, 301}, Qt::SizeFDiagCursor},
                                            {{605, 297}, Qt::SizeBDiagCursor},
                                            {{197, 705}, Qt::SizeBDiagCursor},
                                            {{601, 701}, Qt::SizeFDiagCursor},
                                            {{610, 501}, Qt::CrossCursor}}) {
    ASSERT_TRUE(user.move(zone.at));
    EXPECT_EQ(surface.cursor().shape(), zone.shape) << zone.at.x << "," << zone.at.y;
  }
  // While the button is held the shape stays as it was at the press.
  ASSERT_TRUE(user.move({101, 101}));
  ASSERT_TRUE(user.press());
  ASSERT_TRUE(user.move({401, 501}));
  EXPECT_EQ(surface.cursor().shape(), Qt::CrossCursor);
  ASSERT_TRUE(user.release());
  ASSERT_TRUE(user.type(XK_Escape));
}

// A window system without a compositing manager: the overlay grabs the desktop first.
class OpaqueWindowSystem : public WindowSystem {
 public:
  NativePointerLog& pointer_log() override { return _log; }
  bool translucent_windows() override { return false; }
  void force_keyboard_focus(QWidget&) override {}

 private:
  NativePointerLog _log;
};

// A platform failure while an overlay opens (no XTEST, an unusual depth, a failed MIT-SHM
// attach) passes out of the constructor and leaves no half-made overlay in the parent.
TEST(ScreenSelectorFailure, APlatformErrorWhileAnOverlayOpensLeavesNoOverlayBehind) {
  struct Case {
    const char* name;
    const char* unavailable_facility;
    const char* failing_call;
  };
  const Case cases[] = {{"no screen input", "screen_input", ""},
                        {"screenshot fails", "", "screenshot"}};
  const std::function<void(QWidget*, OverlayPlatform)> overlays[] = {
      [](QWidget* parent, OverlayPlatform platform) {
        ScreenRectSelector(ScreenRectSelector::DEFAULT_ALPHA, parent, SAVED, std::move(platform));
      },
      [](QWidget* parent, OverlayPlatform platform) {
        ScreenPointSelector(parent, std::move(platform));
      },
  };
  for (const Case& c : cases) {
    for (const auto& open_overlay : overlays) {
      SCOPED_TRACE(c.name);
      test_support::FakeDesktopState state;
      state.unavailable_facility = c.unavailable_facility;
      state.failing_call = c.failing_call;
      OverlayPlatform platform{std::make_shared<OpaqueWindowSystem>(),
                               std::make_shared<test_support::FakeFacilities>(state)};
      QWidget parent;
      EXPECT_THROW(open_overlay(&parent, std::move(platform)), PlatformError);
      EXPECT_TRUE(parent.findChildren<QWidget*>().isEmpty());
      EXPECT_EQ(QApplication::modalWindow(), nullptr);
    }
  }
}

}  // namespace
}  // namespace folivex
