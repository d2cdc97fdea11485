#pragma once

#include <QObject>
#include <QPointer>
#include <optional>
#include <vector>

#include "windows_desktop/window_repository.h"

class QListWidget;
class QWidget;

namespace folivex {

// The window chooser: lists the titles of the visible, titled top-level windows in a small
// window of its own and hands back the line the user double-clicks. It is not modal and takes
// no input, so the main window stays usable beside it.
class WindowSelector : public QObject {
  Q_OBJECT

 public:
  explicit WindowSelector(QWidget* parent, WindowRepository repository = WindowRepository());
  ~WindowSelector() override;

  // Lists the windows as they are now, shows the chooser and serves events until it has been
  // destroyed. Returns the chosen (hwnd, title), or nothing when it was closed without a choice.
  // A failure of the listing passes out before any window exists.
  std::optional<WindowTitle> open();

  const std::optional<WindowTitle>& selected() const { return _selected; }
  const std::vector<WindowTitle>& titles() const { return _titles; }
  // The chooser's window while `open` waits; null otherwise.
  QWidget* window() const { return _window.data(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void choose(const QListWidget& list);

  QWidget* _parent;
  WindowRepository _repository;
  std::optional<WindowTitle> _selected;
  std::vector<WindowTitle> _titles;
  QPointer<QWidget> _window;
};

}  // namespace folivex
