#include "ui/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace folivex {
namespace {

// Messages name files and other programs' window titles, which may look like markup.
TEST(QtDialogsTest, BoxesShowTheirTextAsItIs) {
  const std::string text = "選択したウィンドウ: <b>Book</b> <div> – HTML | MDN";
  using Show = void (QtDialogs::*)(QWidget*, const std::string&, const std::string&);
  for (const Show show :
       {Show(&QtDialogs::error), Show(&QtDialogs::warning), Show(&QtDialogs::information)}) {
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      seen = true;
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      EXPECT_EQ(box->text().toStdString(), text);
      EXPECT_EQ(box->windowTitle(), "エラー");
      box->accept();
    });
    poll.start(10);
    QtDialogs dialogs;
    (dialogs.*show)(nullptr, "エラー", text);
    EXPECT_TRUE(seen);
  }
}

// The completion box shows its summary under the text and the warnings behind its details
// button, and tells which of its three buttons closed it.
TEST(QtDialogsTest, CompletionBoxOffersToOpenThePdfAndItsFolder) {
  const CompletionBox completion{
      "完了",
      "PDF作成完了",
      {"out/cap_output.pdf に 2 ページを保存しました", "警告が 2 件あります。一覧は詳細にあります"},
      {"cap_0002.png は前のページと同じです", "cap_0003.png は前のページと同じです"}};
  const struct {
    QString button;
    CompletionChoice choice;
  } cases[] = {{"PDFを開く", CompletionChoice::OPEN_PDF},
               {"フォルダを開く", CompletionChoice::OPEN_FOLDER},
               {"OK", CompletionChoice::OK},
               {"", CompletionChoice::OK}};  // closed from its title bar
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button.toStdString());
    QStringList buttons;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      poll.stop();
      EXPECT_EQ(box->windowTitle(), "完了");
      EXPECT_EQ(box->text().toStdString(), completion.text);
      EXPECT_EQ(box->informativeText().toStdString(),
                "out/cap_output.pdf に 2 ページを保存しました\n"
                "警告が 2 件あります。一覧は詳細にあります");
      EXPECT_EQ(box->detailedText().toStdString(),
                "cap_0002.png は前のページと同じです\ncap_0003.png は前のページと同じです");
      for (QAbstractButton* button : box->buttons()) {
        buttons << button->text().remove('&');
        if (button->text().remove('&') == c.button) button->click();
      }
      if (c.button.isEmpty()) box->close();
    });
    poll.start(10);
    EXPECT_EQ(QtDialogs().completion(nullptr, completion), c.choice);
    for (const QString label : {"OK", "PDFを開く", "フォルダを開く"}) {
      EXPECT_TRUE(buttons.contains(label)) << buttons.join(", ").toStdString();
    }
  }
}

// A question is answered yes by its Yes button alone: No, Esc and closing it say no.
TEST(QtDialogsTest, QuestionIsYesOnlyByItsYesButton) {
  const struct {
    QMessageBox::StandardButton button;  // NoButton: closed from its title bar
    bool yes;
  } cases[] = {{QMessageBox::Yes, true}, {QMessageBox::No, false}, {QMessageBox::NoButton, false}};
  for (const auto& c : cases) {
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      poll.stop();
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      EXPECT_EQ(box->text().toStdString(), "<b>続けますか？</b>");
      EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
      if (c.button == QMessageBox::NoButton) {
        box->close();
      } else {
        box->button(c.button)->click();
      }
    });
    poll.start(10);
    EXPECT_EQ(QtDialogs().question(nullptr, "確認", "<b>続けますか？</b>"), c.yes) << c.button;
  }
}

}  // namespace
}  // namespace folivex
