#pragma once
// Input as an accessibility client (a screen reader) gives it: through the controls' accessible
// interfaces, which call the controls directly and not through the window system's events, so
// that a modal box does not hold it back as it holds back the mouse and the keys. And a modal box
// of the test's own, to give such input while one waits.

#include "tests/common/platform/TestEvents.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs a named action of the object's accessible interface; false when it offers none.
inline bool DoAccessibleAction(QObject &object, const QString &action)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&object);
    if (accessible == nullptr || accessible->actionInterface() == nullptr) return false;
    if (!accessible->actionInterface()->actionNames().contains(action)) return false;
    accessible->actionInterface()->doAction(action);
    return true;
}

// Presses the button as a screen reader does, by its first accessible action: press (shown down
// for a moment, then clicked), or toggle for a check box or a radio button (its check changed at
// once, without a click). True once the button has been clicked or toggled; false when it offers
// neither action, or the click did not come.
inline bool PressAccessibly(QAbstractButton &button)
{
    if (DoAccessibleAction(button, QAccessibleActionInterface::toggleAction())) return true;
    bool clicked = false;
    const QMetaObject::Connection connection =
        QObject::connect(&button, &QAbstractButton::clicked, [&clicked] { clicked = true; });
    const bool pressed = DoAccessibleAction(button, QAccessibleActionInterface::pressAction()) &&
                         WaitFor([&clicked] { return clicked; });
    QObject::disconnect(connection);
    return pressed;
}

// Presses a menu's item for the action as a screen reader does: the item of the menu's
// accessible interface that stands for the action. False when the menu has no such item.
inline bool PressMenuItemAccessibly(QWidget &menu, QAction &action)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&menu);
    if (accessible == nullptr) return false;
    for (int i = 0; i < accessible->childCount(); ++i) {
        QAccessibleInterface *item = accessible->child(i);
        if (item == nullptr || item->object() != &action) continue;
        if (item->actionInterface() == nullptr) return false;
        item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        return true;
    }
    return false;
}

// Sets a value (a scroll bar's, a slider's) as a screen reader does; false when the object
// offers no value.
inline bool SetValueAccessibly(QObject &object, int value)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&object);
    if (accessible == nullptr || accessible->valueInterface() == nullptr) return false;
    accessible->valueInterface()->setCurrentValue(value);
    return true;
}

// Runs the input from within a modal box's loop, as input that comes while the box waits for
// its answer, then closes the box. False when the box's loop never ran it.
inline bool WhileAModalBoxWaits(QWidget *parent, const std::function<void()> &input)
{
    QDialog box(parent);
    box.setWindowTitle(QStringLiteral("Modal box of the test"));
    bool given = false;
    QTimer::singleShot(0, &box, [&] {
        input();
        given = true;
        box.accept();
    });
    box.exec();
    return given;
}
