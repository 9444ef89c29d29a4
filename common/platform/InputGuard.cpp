// Whether input may reach a control: enabled, and no modal box standing over it.

#include "common/platform/InputGuard.h"

#include <QApplication>
#include <QWidget>

bool InputReaches(const QObject *control)
{
    // An action belongs to the widget it was made in (a menu, a window).
    const QWidget *widget = nullptr;
    for (const QObject *object = control; object != nullptr && widget == nullptr;
         object = object->parent())
        widget = qobject_cast<const QWidget *>(object);
    if (widget != nullptr && !widget->isEnabled()) return false;
    const QWidget *modal = QApplication::activeModalWidget();
    if (modal == nullptr) return true;
    // Every box of the program is modal to the whole program: what it holds back is all but
    // itself and the windows opened from it.
    for (const QWidget *w = widget; w != nullptr; w = w->parentWidget())
        if (w == modal) return true;
    return false;
}
