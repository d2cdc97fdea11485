#include "pickers/screen_selector.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "pickers/selection_canvas.h"

namespace folivex {
namespace {

// U+3000 ideographic spaces, U+FF1A colons, U+30FB middle dot, full-width parentheses.
constexpr const char* HELP_TEXT =
    "枠内：移動\u3000辺・角：サイズ変更\u3000枠外：描き直し\n矢印：1px移動（Shiftで10px）";
constexpr const char* PROMPT_TEXT = "ドラッグして撮影範囲を作成";
constexpr const char* CONFIRM_TEXT = "確定（Enter）";
constexpr const char* CANCEL_TEXT = "取消（Esc）";
constexpr int TOOLBAR_GAP = 12;  // from the toolbar's bottom to the screen's bottom edge
constexpr int HELP_PADDING = 8;
constexpr int BUTTON_PADDING = 4;
constexpr int SHIFT_STEP = 10;

bool usable(const std::optional<Rect>& rect) {
  return rect && rect->left < rect->right && rect->top < rect->bottom;
}

// "(10, 20) → (610, 820)　600 × 800px": U+2192, an ideographic space, U+00D7.
QString status_text(const Rect& r) {
  return QStringLiteral("(%1, %2) \u2192 (%3, %4)\u3000%5 \u00d7 %6px")
      .arg(r.left)
      .arg(r.top)
      .arg(r.right)
      .arg(r.bottom)
      .arg(r.width())
      .arg(r.height());
}

// The Qt shapes nearest to the X cursor font's crosshair, fleur, sb_v_double_arrow,
// sb_h_double_arrow and the four corner cursors.
Qt::CursorShape pointer_shape(EditMode mode) {
  switch (mode) {
    case EditMode::NEW:
      return Qt::CrossCursor;
    case EditMode::MOVE:
      return Qt::SizeAllCursor;
    case EditMode::N:
    case EditMode::S:
      return Qt::SizeVerCursor;
    case EditMode::W:
    case EditMode::E:
      return Qt::SizeHorCursor;
    case EditMode::NW:
    case EditMode::SE:
      return Qt::SizeFDiagCursor;
    case EditMode::NE:
    case EditMode::SW:
      return Qt::SizeBDiagCursor;
  }
  return Qt::ArrowCursor;
}

QLabel* make_label(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

QPushButton* make_button(const char* text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(name);
  // The keys belong to the whole overlay; a focused button would take the arrows and Enter.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

struct Toolbar {
  QFrame* panel;
  QLabel* status;
  QPushButton* confirm;
  QPushButton* cancel;
};

// The white panel with, from top to bottom, the help, the status and the two buttons. Only the
// panel's own background is set; its contents keep Qt's default colours.
Toolbar make_toolbar(QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setObjectName("toolbar");
  panel->setAutoFillBackground(true);
  QPalette white = panel->palette();
  white.setColor(QPalette::Window, Qt::white);
  panel->setPalette(white);
  auto* rows = new QVBoxLayout(panel);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  QLabel* help = make_label(QString::fromUtf8(HELP_TEXT), "help", panel);
  help->setContentsMargins(HELP_PADDING, 0, HELP_PADDING, 0);
  rows->addWidget(help);
  QLabel* status = make_label(QString::fromUtf8(PROMPT_TEXT), "status", panel);
  rows->addWidget(status);
  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(BUTTON_PADDING, BUTTON_PADDING, BUTTON_PADDING, BUTTON_PADDING);
  buttons->setSpacing(2 * BUTTON_PADDING);
  QPushButton* confirm = make_button(CONFIRM_TEXT, "confirm_btn", panel);
  QPushButton* cancel = make_button(CANCEL_TEXT, "cancel_btn", panel);
  buttons->addWidget(confirm);
  buttons->addWidget(cancel);
  buttons->addStretch();
  rows->addLayout(buttons);
  return {panel, status, confirm, cancel};
}

}  // namespace

ScreenRectSelector::ScreenRectSelector(double alpha, QWidget* parent,
                                       std::optional<Rect> initial_coords, OverlayPlatform platform)
    : _editor(initial_coords) {
  _root = new OverlayWindow(parent, alpha, std::move(platform));
  _root->setObjectName("screen_rect_selector");

  _canvas = new SelectionCanvas(_root);
  _canvas->setObjectName("canvas");
  auto* fill = new QVBoxLayout(_root);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(_canvas);

  // Outside the layout and above the canvas.
  const Toolbar toolbar = make_toolbar(_root);
  _toolbar = toolbar.panel;
  _status = toolbar.status;
  _confirm_btn = toolbar.confirm;
  _toolbar->raise();

  connect(_confirm_btn, &QPushButton::clicked, this, [this] { confirm(); });
  connect(toolbar.cancel, &QPushButton::clicked, this, [this] { on_close(); });
  _canvas->installEventFilter(this);
  _root->installEventFilter(this);
  connect(_root, &OverlayWindow::close_requested, this, [this] { on_close(); });

  try {
    _root->open();
  } catch (...) {
    // No half-made overlay stays behind as a hidden child of `parent`.
    delete _root.data();
    throw;
  }
  place_toolbar();
  QTimer::singleShot(0, _root, [this] { draw(); });
}

ScreenRectSelector::~ScreenRectSelector() {
  delete _root.data();
}

bool ScreenRectSelector::eventFilter(QObject* watched, QEvent* event) {
  // The type first: the window also sees events while it is being destroyed.
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::Resize:
      break;
    default:
      return false;
  }
  // Events already queued when a confirm or cancel closed the window change nothing.
  if (_root->isHidden()) return false;
  if (watched == _canvas) return canvas_event(*event);
  if (watched == _root) {
    if (event->type() == QEvent::KeyPress) return root_key(static_cast<QKeyEvent&>(*event));
    place_toolbar();
  }
  return false;
}

bool ScreenRectSelector::canvas_event(QEvent& event) {
  switch (event.type()) {
    // Qt delivers the second press of a double click as a double click alone.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const auto& mouse = static_cast<const QMouseEvent&>(event);
      if (mouse.button() != Qt::LeftButton) return false;
      start_sel(mouse);
      return true;
    }
    case QEvent::MouseMove: {
      const auto& mouse = static_cast<const QMouseEvent&>(event);
      if (mouse.buttons() & Qt::LeftButton) {
        drag(mouse);
      } else {
        hover(mouse);
      }
      return true;
    }
    case QEvent::MouseButtonRelease: {
      const auto& mouse = static_cast<const QMouseEvent&>(event);
      if (mouse.button() != Qt::LeftButton) return false;
      end_sel(mouse);
      return true;
    }
    case QEvent::Resize:
      draw();
      return false;
    default:
      return false;
  }
}

bool ScreenRectSelector::root_key(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      confirm();
      return true;
    case Qt::Key_Escape:
      on_close();
      return true;
    case Qt::Key_Left:
      nudge(event, -1, 0);
      return true;
    case Qt::Key_Right:
      nudge(event, 1, 0);
      return true;
    case Qt::Key_Up:
      nudge(event, 0, -1);
      return true;
    case Qt::Key_Down:
      nudge(event, 0, 1);
      return true;
    default:
      return false;
  }
}

void ScreenRectSelector::start_sel(const QMouseEvent& event) {
  const Point at = _root->screen_position(event);
  _editor.begin(at.x, at.y);
}

void ScreenRectSelector::drag(const QMouseEvent& event) {
  const Point at = _root->screen_position(event);
  _editor.drag(at.x, at.y);
  draw();
}

void ScreenRectSelector::end_sel(const QMouseEvent& event) {
  const Point at = _root->screen_position(event);
  _editor.drag(at.x, at.y);
  _editor.end();
  draw();
}

void ScreenRectSelector::hover(const QMouseEvent& event) {
  const Point at = _root->screen_position(event);
  _canvas->setCursor(pointer_shape(_editor.hit_test(at.x, at.y)));
}

void ScreenRectSelector::nudge(const QKeyEvent& event, int dx, int dy) {
  const int step = event.modifiers() & Qt::ShiftModifier ? SHIFT_STEP : 1;
  _editor.nudge(dx * step, dy * step);
  draw();
}

void ScreenRectSelector::draw() {
  const std::optional<Rect>& bounds = _editor.bounds();
  _confirm_btn->setEnabled(usable(bounds));
  if (!bounds) {
    _canvas->show_selection(std::nullopt);
    return;
  }
  _status->setText(status_text(*bounds));
  place_toolbar();
  // Screen pixels to the canvas's logical coordinates.
  const PixelMapping mapping = _root->mapping();
  const QPointF origin = mapping.to_native(QPointF(_canvas->mapToGlobal(QPoint(0, 0))));
  const double ratio = mapping.ratio();
  _canvas->show_selection(
      QRectF(QPointF(bounds->left - origin.x(), bounds->top - origin.y()) / ratio,
             QPointF(bounds->right - origin.x(), bounds->bottom - origin.y()) / ratio));
}

void ScreenRectSelector::confirm() {
  if (!usable(_editor.bounds())) return;
  _coords = _editor.bounds();
  _root->dismiss();
}

void ScreenRectSelector::on_close() {
  _coords.reset();
  _root->dismiss();
}

void ScreenRectSelector::place_toolbar() {
  _toolbar->adjustSize();
  const QRectF area = _root->primary_screen_area();
  const QSize size = _toolbar->size();
  _toolbar->move(qRound(area.center().x() - size.width() / 2.0),
                 qRound(area.bottom() - TOOLBAR_GAP - size.height()));
}

}  // namespace folivex
