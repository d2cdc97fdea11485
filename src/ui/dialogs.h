#pragma once

#include <QWidget>

#include <optional>
#include <string>

namespace folivex {

// The modal boxes and file choosers of the main window, replaceable in tests.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void error(QWidget* parent, const std::string& title, const std::string& text) = 0;
  virtual void warning(QWidget* parent, const std::string& title, const std::string& text) = 0;
  virtual void information(QWidget* parent, const std::string& title, const std::string& text) = 0;
  // The chosen folder or file; nothing when the chooser was cancelled.
  virtual std::optional<std::string> choose_folder(QWidget* parent) = 0;
  virtual std::optional<std::string> choose_image(QWidget* parent) = 0;
};

// Qt's message boxes and file dialogs.
class QtDialogs : public Dialogs {
 public:
  void error(QWidget* parent, const std::string& title, const std::string& text) override;
  void warning(QWidget* parent, const std::string& title, const std::string& text) override;
  void information(QWidget* parent, const std::string& title, const std::string& text) override;
  std::optional<std::string> choose_folder(QWidget* parent) override;
  std::optional<std::string> choose_image(QWidget* parent) override;
};

}  // namespace folivex
