#include "pickers/window_lifetime.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace folivex {

void destroy_window(QWidget* window) {
  window->hide();
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [guard = QPointer<QWidget>(window)] { delete guard.data(); },
      Qt::QueuedConnection);
}

void wait_until_destroyed(QObject* object) {
  if (!object) return;
  QEventLoop loop;
  QObject::connect(object, &QObject::destroyed, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace folivex
