#pragma once
// The parts the menus' dialogs build their templates from, so that every dialog places its
// buttons, labels and fields, and opens the manual, the same way.

class QLabel;
class QLineEdit;
class QPushButton;
class QRect;
class QString;
class QWidget;

// The manual every dialog's Help button opens.
inline constexpr const char *HelpDocument = "zrk.pdf";
inline constexpr const char *OkText = "OK";
inline constexpr const char *CancelText = "Cancel";

// Where a dialog first stands on its parent, as fractions of the parent's client area.
inline constexpr float PlaceCentre = 0.5F;
inline constexpr float PlaceLower = 0.75F;

// The templates' common measures, in dialog units.
inline constexpr int DialogMargin = 7;
inline constexpr int DialogButtonWidth = 50;
inline constexpr int DialogButtonHeight = 14;

// How a control follows a resize (see LayoutAnchor): its move flags, then its size flags.
inline constexpr int StayTopLeft = 9;
inline constexpr int StayBottomLeft = 10;
inline constexpr int StayBottomRight = 6;
inline constexpr int FollowBottom = 2;
inline constexpr int GrowWidth = 1;
inline constexpr int GrowBoth = 3;

// A push button at dialog units. It is never the default button by taking the focus: a dialog
// names its default button itself.
QPushButton *MakeDialogButton(QWidget &dialog, const QString &text, int id, const QRect &units);
// A "Help" button that opens the manual.
QPushButton *MakeHelpButton(QWidget &dialog, int id, const QRect &units);
// A label at dialog units, shown as written, never as markup; an id of 0 gives it none.
QLabel *MakeDialogLabel(QWidget &dialog, const QString &text, const QRect &units, int id = 0);
// An empty edit field at dialog units.
QLineEdit *MakeDialogEdit(QWidget &dialog, int id, const QRect &units);
