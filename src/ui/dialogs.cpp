#include "ui/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace folivex {
namespace {

QString qt(const std::string& text) {
  return QString::fromStdString(text);
}

std::optional<std::string> chosen(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

}  // namespace

void QtDialogs::error(QWidget* parent, const std::string& title, const std::string& text) {
  QMessageBox::critical(parent, qt(title), qt(text));
}

void QtDialogs::warning(QWidget* parent, const std::string& title, const std::string& text) {
  QMessageBox::warning(parent, qt(title), qt(text));
}

void QtDialogs::information(QWidget* parent, const std::string& title, const std::string& text) {
  QMessageBox::information(parent, qt(title), qt(text));
}

std::optional<std::string> QtDialogs::choose_folder(QWidget* parent) {
  return chosen(QFileDialog::getExistingDirectory(parent));
}

std::optional<std::string> QtDialogs::choose_image(QWidget* parent) {
  return chosen(
      QFileDialog::getOpenFileName(parent, QString(), QString(), "Image (*.png *.jpg *.jpeg)"));
}

}  // namespace folivex
