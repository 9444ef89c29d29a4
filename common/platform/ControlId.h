#pragma once
// Control ids on Qt widgets: dialogs address their controls by the numbers the menus and layouts
// use (101 for a list, 9 for Help), as the platform's dialogs did.

#include <QString>

class QWidget;

void SetControlId(QWidget *control, int id);
// The control id of a widget; 0 when it has none.
int ControlId(const QWidget *control);
// The first descendant of parent with that id; null when there is none.
QWidget *FindControl(const QWidget *parent, int id);

// A control's text (edit, button, label or the chosen entry of a combo box); empty when the
// dialog has no such control.
QString ControlText(const QWidget *parent, int id);
// What the user would do to a control: type a text (an edit, or choosing the combo box entry of
// that text), set a check box or press a button. False when there is no such control or it
// takes no such input.
bool SetControlText(QWidget *parent, int id, const QString &text);
bool SetControlCheck(QWidget *parent, int id, bool checked);
bool IsControlChecked(const QWidget *parent, int id);
bool ClickControl(QWidget *parent, int id);
