#pragma once

class QObject;
class QWidget;

namespace folivex {

// Hides the window at once and destroys it when an event loop next runs, at whatever depth:
// a queued call rather than deleteLater, which a loop nested deeper than the one that asked
// for it would not serve. Safe inside the window's own event handlers.
void destroy_window(QWidget* window);

// Serves events until `object` has been destroyed; returns at once when it already has been.
void wait_until_destroyed(QObject* object);

}  // namespace folivex
