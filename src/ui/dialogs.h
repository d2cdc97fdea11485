#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace folivex {

// The box that ends a completed run: its text, the summary's lines below it, and the lines
// behind its details button (none when empty).
struct CompletionBox {
  std::string title;
  std::string text;
  std::vector<std::string> summary;
  std::vector<std::string> details;
};

// How the user closed the completion box.
enum class CompletionChoice { OK, OPEN_PDF, OPEN_FOLDER };

// The modal boxes and file choosers of the main window, replaceable in tests.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void error(QWidget* parent, const std::string& title, const std::string& text) = 0;
  virtual void warning(QWidget* parent, const std::string& title, const std::string& text) = 0;
  virtual void information(QWidget* parent, const std::string& title, const std::string& text) = 0;
  // A warning with the buttons Yes and No; true for Yes. No is the default and what closing it
  // gives.
  virtual bool question(QWidget* parent, const std::string& title, const std::string& text) = 0;
  // An information box with the buttons "PDFを開く", "フォルダを開く" and OK.
  virtual CompletionChoice completion(QWidget* parent, const CompletionBox& box) = 0;
  // Opens a file or folder as the desktop does (its default application, the file manager);
  // false when that failed.
  virtual bool open_path(const std::string& path) = 0;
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
  bool question(QWidget* parent, const std::string& title, const std::string& text) override;
  CompletionChoice completion(QWidget* parent, const CompletionBox& box) override;
  bool open_path(const std::string& path) override;
  std::optional<std::string> choose_folder(QWidget* parent) override;
  std::optional<std::string> choose_image(QWidget* parent) override;
};

}  // namespace folivex
