#pragma once
// Dialog units: dialogs are laid out in quarters of their font's average character width across
// and eighths of its height down, so a layout keeps its proportions with any font.

#include <QRect>

class QFont;

// The font's base units: the average width of the 52 letters and the height of a line, in pixels.
QSize DialogBaseUnits(const QFont &font);
// A rectangle in dialog units as pixels, each value rounded to the nearest pixel.
QRect MapDialogRect(const QFont &font, const QRect &units);
