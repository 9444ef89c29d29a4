#pragma once
// Control ids on Qt widgets: dialogs address their controls by the numbers the menus and layouts
// use (101 for a list, 9 for Help), as the platform's dialogs did.

class QWidget;

void SetControlId(QWidget *control, int id);
// The control id of a widget; 0 when it has none.
int ControlId(const QWidget *control);
// The first descendant of parent with that id; null when there is none.
QWidget *FindControl(const QWidget *parent, int id);
