#include "ui/dialogs.h"

#include <QApplication>
#include <QMessageBox>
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

}  // namespace
}  // namespace folivex
