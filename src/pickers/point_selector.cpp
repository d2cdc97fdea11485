#include "pickers/point_selector.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <utility>

namespace folivex {
namespace {

// Full-width parentheses.
constexpr const char* INSTRUCTION = "ページ送りのクリック位置を選択（Escで取消）";
constexpr int INSTRUCTION_PADDING = 20;

}  // namespace

ScreenPointSelector::ScreenPointSelector(QWidget* parent, OverlayPlatform platform) {
  _root = new OverlayWindow(parent, ALPHA, std::move(platform));
  _root->setObjectName("screen_point_selector");
  _root->setCursor(Qt::CrossCursor);

  auto* label = new QLabel(QString::fromUtf8(INSTRUCTION), _root);
  label->setObjectName("instruction");
  label->setAutoFillBackground(true);
  QPalette colours = label->palette();
  colours.setColor(QPalette::Window, Qt::black);
  colours.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(colours);
  auto* column = new QVBoxLayout(_root);
  column->setContentsMargins(0, INSTRUCTION_PADDING, 0, 0);
  column->setSpacing(0);
  column->addWidget(label, 0, Qt::AlignHCenter);
  column->addSpacing(INSTRUCTION_PADDING);
  column->addStretch();

  // A press on the label reaches the window too: labels leave mouse presses to their parent.
  _root->installEventFilter(this);
  connect(_root, &OverlayWindow::close_requested, this, [this] { _root->dismiss(); });

  try {
    _root->open();
  } catch (...) {
    // No half-made overlay stays behind as a hidden child of `parent`.
    delete _root.data();
    throw;
  }
}

ScreenPointSelector::~ScreenPointSelector() {
  delete _root.data();
}

bool ScreenPointSelector::eventFilter(QObject* watched, QEvent* event) {
  // The type first: the window also sees events while it is being destroyed.
  const QEvent::Type type = event->type();
  if ((type != QEvent::MouseButtonPress && type != QEvent::KeyPress) || watched != _root) {
    return false;
  }
  // Events already queued when the pick closed the window change nothing.
  if (_root->isHidden()) return true;
  if (type == QEvent::MouseButtonPress) {
    const auto& mouse = static_cast<const QMouseEvent&>(*event);
    if (mouse.button() == Qt::LeftButton) select(mouse);
    return true;
  }
  if (static_cast<const QKeyEvent&>(*event).key() != Qt::Key_Escape) return false;
  _root->dismiss();
  return true;
}

void ScreenPointSelector::select(const QMouseEvent& event) {
  _point = _root->screen_position(event);
  _root->dismiss();
}

}  // namespace folivex
