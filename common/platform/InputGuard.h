#pragma once
// Whether input may reach a control now. The window system holds the mouse and the keys back
// from a disabled window and from every window a modal box stands over; an accessibility client
// (a screen reader) does not pass that way: it presses buttons, triggers menu items and sets
// scroll bars by calling them directly, whatever box is up. What such a control starts asks here
// where it enters, so that no command runs inside a modal box's loop from a window the box holds
// back (a step of the computer opponent run under its own fire report, which then waits for ever).

#include <QMetaObject>
#include <QObject>

#include <utility>

// False while the control (or the widget it belongs to, for an action) is disabled, or while a
// modal box of the program is up and the control is neither in that box nor in a window opened
// from it.
[[nodiscard]] bool InputReaches(const QObject *control);

// Connects a control's signal (a button's clicked, an action's triggered) to a command that runs
// only while input reaches the control; the signal's arguments are not passed on.
template <class Control, class Signal, class Command>
QMetaObject::Connection ConnectCommand(Control *control, Signal signal, const QObject *context,
                                       Command command)
{
    return QObject::connect(control, signal, context,
                            [control, command = std::move(command)](auto &&...) mutable {
                                if (InputReaches(control)) command();
                            });
}
