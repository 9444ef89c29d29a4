#pragma once
// The engine's waits and message boxes, served by Qt: the user interface installs these hooks at
// start-up so that the engine's MessageBoxX and PumpMessages reach the real window system.

#include <QMessageBox>

// Installs the message-box and message-pump hooks of the support library.
void InstallUiHooks();

// The buttons, icon and default button of a message box of the given type flags.
struct MessageBoxLook
{
    QMessageBox::StandardButtons _buttons;
    QMessageBox::Icon _icon;
    QMessageBox::StandardButton _default_button;
};
MessageBoxLook LookOfMessageBox(int type);
// The answer (IDOK, IDCANCEL, IDYES, IDNO) for the button the user pressed.
int AnswerOfButton(int button);

// Shows a modal message box and answers as the platform's message box would. Asked from another
// thread, the box is shown on the user-interface thread and the default answer comes back.
int ShowQtMessageBox(const char *text, const char *caption, int type);
// Dispatches window events for the given time; a key or mouse press clears the pause flag and
// ends the wait at once.
void PumpQtMessages(unsigned milliseconds);
