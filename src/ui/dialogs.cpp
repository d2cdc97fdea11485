#include "ui/dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace folivex {
namespace {

QString qt(const std::string& text) {
  return QString::fromStdString(text);
}

// Messages carry file names and window titles: shown as they are, never read as markup.
void show_box(QMessageBox::Icon icon, QWidget* parent, const std::string& title,
              const std::string& text) {
  QMessageBox box(icon, qt(title), qt(text), QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

// Qt's choosers give "/" on Windows too; the fields show the platform's separators.
std::optional<std::string> chosen(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(path).toStdString();
}

}  // namespace

void QtDialogs::error(QWidget* parent, const std::string& title, const std::string& text) {
  show_box(QMessageBox::Critical, parent, title, text);
}

void QtDialogs::warning(QWidget* parent, const std::string& title, const std::string& text) {
  show_box(QMessageBox::Warning, parent, title, text);
}

void QtDialogs::information(QWidget* parent, const std::string& title, const std::string& text) {
  show_box(QMessageBox::Information, parent, title, text);
}

std::optional<std::string> QtDialogs::choose_folder(QWidget* parent) {
  return chosen(QFileDialog::getExistingDirectory(parent));
}

std::optional<std::string> QtDialogs::choose_image(QWidget* parent) {
  return chosen(
      QFileDialog::getOpenFileName(parent, QString(), QString(), "Image (*.png *.jpg *.jpeg)"));
}

}  // namespace folivex
