// The parts the menus' dialogs build their templates from: controls placed in dialog units.
#include "zrk/DialogParts.h"

#include "common/platform/ControlId.h"
#include "common/platform/DialogUnits.h"
#include "common/platform/InputGuard.h"
#include "common/vulm/lib/HlpPdfHelp.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Creates a dialog's buttons, labels and edit fields as its children, so Qt deletes them with the
// dialog and callers must not. Positions are converted from dialog units with the font the dialog
// has at the call, so the font has to be set beforehand. The Help button is an ordinary button
// with a command attached.
QPushButton *MakeDialogButton(QWidget &dialog, const QString &text, int id, const QRect &units)
{
    auto *button = new QPushButton(text, &dialog);
    SetControlId(button, id);
    button->setGeometry(MapDialogRect(dialog.font(), units));
    button->setAutoDefault(false);
    return button;
}

QPushButton *MakeHelpButton(QWidget &dialog, int id, const QRect &units)
{
    QPushButton *help = MakeDialogButton(dialog, QStringLiteral("Help"), id, units);
    ConnectCommand(help, &QPushButton::clicked, &dialog, [] { PdfHelp(HelpDocument); });
    return help;
}

QLabel *MakeDialogLabel(QWidget &dialog, const QString &text, const QRect &units, int id)
{
    auto *label = new QLabel(text, &dialog);
    // Under Qt's default format, text such as "<b>A</b>" would be taken for rich text and lose its
    // tags.
    label->setTextFormat(Qt::PlainText);
    if (id != 0) SetControlId(label, id);
    label->setGeometry(MapDialogRect(dialog.font(), units));
    return label;
}

QLineEdit *MakeDialogEdit(QWidget &dialog, int id, const QRect &units)
{
    auto *edit = new QLineEdit(&dialog);
    SetControlId(edit, id);
    edit->setGeometry(MapDialogRect(dialog.font(), units));
    return edit;
}
