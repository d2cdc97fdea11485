#include "pickers/window_selector.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "pickers/window_lifetime.h"

namespace folivex {
namespace {

constexpr int LIST_WIDTH_CHARACTERS = 60;

// A list box as wide as 60 average characters (the width of "0") that fills its window.
class TitleList : public QListWidget {
 public:
  explicit TitleList(QWidget* parent) : QListWidget(parent) {
    setObjectName("titles");
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }

  QSize sizeHint() const override {
    const int width = fontMetrics().horizontalAdvance(QLatin1Char('0')) * LIST_WIDTH_CHARACTERS;
    return {width + 2 * frameWidth(), QListWidget::sizeHint().height()};
  }
};

}  // namespace

WindowSelector::WindowSelector(QWidget* parent, WindowRepository repository)
    : _parent(parent), _repository(std::move(repository)) {}

WindowSelector::~WindowSelector() {
  delete _window.data();
}

std::optional<WindowTitle> WindowSelector::open() {
  _selected.reset();
  _titles.clear();  // and stays empty when the listing fails
  // A snapshot taken before the chooser exists, which is therefore never listed.
  _titles = _repository.list_titles();

  auto* window = new QWidget(_parent, Qt::Window);
  window->installEventFilter(this);  // the window manager's close destroys it
  auto* list = new TitleList(window);
  auto* fill = new QVBoxLayout(window);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(list);
  for (const WindowTitle& entry : _titles) list->addItem(QString::fromStdString(entry.title));
  list->viewport()->installEventFilter(this);
  _window = window;

  // As large as the list asks, which Qt would otherwise cap at two thirds of the screen.
  window->resize(window->sizeHint());
  window->show();
  wait_until_destroyed(window);
  return _selected;
}

bool WindowSelector::eventFilter(QObject* watched, QEvent* event) {
  // The type first: the window also sees events while it is being destroyed.
  if (event->type() == QEvent::Close && watched == _window) {
    destroy_window(_window);
    return true;
  }
  if (event->type() != QEvent::MouseButtonDblClick ||
      static_cast<const QMouseEvent&>(*event).button() != Qt::LeftButton) {
    return false;
  }
  const auto* list = qobject_cast<const QListWidget*>(watched->parent());
  if (list) choose(*list);
  return false;
}

void WindowSelector::choose(const QListWidget& list) {
  const QModelIndexList lines = list.selectionModel()->selectedRows();
  if (lines.isEmpty()) return;
  const int first = std::min_element(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
                      return a.row() < b.row();
                    })->row();
  _selected = _titles.at(static_cast<std::size_t>(first));
  destroy_window(_window);
}

}  // namespace folivex
