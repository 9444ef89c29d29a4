// Lets dialogs find their controls by number, as their templates and layouts name them.

#include "common/platform/ControlId.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVariant>
#include <QWidget>

namespace
{

// Stores a control's number as a dynamic property on the widget and finds it again by searching
// all descendants of the parent, however deeply nested. The text, check and click helpers look the
// control up on each call and then cast it to the widget types they support. A missing control and
// one of an unsupported type end the same way, since a cast of null gives null: an empty text or
// false.
constexpr const char *ControlIdProperty = "xc_control_id";

} // namespace

void SetControlId(QWidget *control, int id)
{
    if (control != nullptr)
        control->setProperty(ControlIdProperty, id);
}

int ControlId(const QWidget *control)
{
    return control != nullptr ? control->property(ControlIdProperty).toInt() : 0;
}

// Numbers should be unique below the parent, since the search stops at the first match. A widget
// without a number reads as 0, so looking for 0 gives the first unnumbered descendant.
QWidget *FindControl(const QWidget *parent, int id)
{
    if (parent == nullptr)
        return nullptr;
    const QList<QWidget *> children = parent->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (ControlId(child) == id)
            return child;
    }
    return nullptr;
}

QString ControlText(const QWidget *parent, int id)
{
    const QWidget *control = FindControl(parent, id);
    if (const auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(control))
        return edit->toPlainText();
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    if (const auto *box = qobject_cast<const QComboBox *>(control))
        return box->currentText();
    return {};
}

bool SetControlText(QWidget *parent, int id, const QString &text)
{
    QWidget *control = FindControl(parent, id);
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        edit->setText(text);
        return true;
    }
    if (auto *edit = qobject_cast<QPlainTextEdit *>(control)) {
        edit->setPlainText(text);
        return true;
    }
    if (auto *box = qobject_cast<QComboBox *>(control)) {
        // The search gives -1 for a text that is not in the list. A fixed list then refuses it and
        // keeps its choice, while an editable box takes it as typed text.
        const int index = box->findText(text);
        if (index < 0 && !box->isEditable())
            return false;
        if (index >= 0)
            box->setCurrentIndex(index);
        else
            box->setEditText(text);
        return true;
    }
    return false;
}

bool SetControlCheck(QWidget *parent, int id, bool checked)
{
    auto *button = qobject_cast<QAbstractButton *>(FindControl(parent, id));
    if (button == nullptr || !button->isCheckable())
        return false;
    button->setChecked(checked);
    return true;
}

bool IsControlChecked(const QWidget *parent, int id)
{
    const auto *button = qobject_cast<const QAbstractButton *>(FindControl(parent, id));
    return button != nullptr && button->isChecked();
}

bool ClickControl(QWidget *parent, int id)
{
    auto *button = qobject_cast<QAbstractButton *>(FindControl(parent, id));
    // Qt ignores a click on a disabled button, so that case is reported as false here. Otherwise
    // the slots connected directly to the button have run by the time this returns.
    if (button == nullptr || !button->isEnabled())
        return false;
    button->click();
    return true;
}
