#include "ui/dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QUrl>

namespace folivex {
namespace {

QString qt(const std::string& text) {
  return QString::fromStdString(text);
}

QString lines_text(const std::vector<std::string>& lines) {
  QStringList text;
  for (const std::string& line : lines) text << qt(line);
  return text.join('\n');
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

bool QtDialogs::question(QWidget* parent, const std::string& title, const std::string& text) {
  QMessageBox box(QMessageBox::Warning, qt(title), qt(text), QMessageBox::Yes | QMessageBox::No,
                  parent);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

CompletionChoice QtDialogs::completion(QWidget* parent, const CompletionBox& completion) {
  QMessageBox box(QMessageBox::Information, qt(completion.title), qt(completion.text),
                  QMessageBox::NoButton, parent);
  box.setTextFormat(Qt::PlainText);
  box.setInformativeText(lines_text(completion.summary));
  if (!completion.details.empty()) box.setDetailedText(lines_text(completion.details));
  const QPushButton* open_pdf = box.addButton("PDFを開く", QMessageBox::ActionRole);
  const QPushButton* open_folder = box.addButton("フォルダを開く", QMessageBox::ActionRole);
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  box.setDefaultButton(ok);
  // Esc and the title bar's close button close it as OK, as they do every other box.
  box.setEscapeButton(ok);
  box.exec();
  if (box.clickedButton() == open_pdf) return CompletionChoice::OPEN_PDF;
  if (box.clickedButton() == open_folder) return CompletionChoice::OPEN_FOLDER;
  return CompletionChoice::OK;
}

bool QtDialogs::open_path(const std::string& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(qt(path)));
}

std::optional<std::string> QtDialogs::choose_folder(QWidget* parent) {
  return chosen(QFileDialog::getExistingDirectory(parent));
}

std::optional<std::string> QtDialogs::choose_image(QWidget* parent) {
  return chosen(
      QFileDialog::getOpenFileName(parent, QString(), QString(), "Image (*.png *.jpg *.jpeg)"));
}

}  // namespace folivex
