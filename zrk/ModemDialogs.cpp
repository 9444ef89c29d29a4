// The small dialogs that start network play: the player's name and side, the host's address and the
// network key.

#include "zrk/ModemDialogs.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/ControlId.h"
#include "common/platform/DialogUnits.h"
#include "common/platform/InputGuard.h"
#include "common/platform/PeerFrame.h"
#include "zrk/DialogParts.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <string>

namespace {

// Placement: centred on the parent; only the position is remembered (the size is fixed).
constexpr int SaveFlags = CSmartDialog::SavePosition;

// The templates, in dialog units.
constexpr QRect PlayerRect(0, 0, 200, 76);
constexpr QRect PlayerLabelRect(7, 9, 60, 8);
constexpr QRect PlayerEditRect(70, 7, 123, 12);
constexpr QRect PlayerCheckRect(7, 28, 186, 10);
constexpr QRect AddressRect(0, 0, 200, 62);
constexpr QRect AddressLabelRect(7, 7, 186, 8);
constexpr QRect AddressEditRect(7, 18, 186, 12);
constexpr QRect KeyRect(0, 0, 200, 62);
constexpr QRect KeyLabelRect(7, 7, 186, 8);
constexpr QRect KeyEditRect(7, 18, 186, 12);
constexpr int ButtonsFromBottom = 21;
constexpr QRect OkRect(43, 0, 50, 14);
constexpr QRect CancelRect(107, 0, 50, 14);

constexpr const char *PlayerCaption = "Player";
constexpr const char *PlayerLabel = "Player name:";
constexpr const char *SameSideText = "Play same side as Host player";
constexpr const char *AddressCaption = "Host Address";
constexpr const char *KeyCaption = "Encryption Key";

// OK and Cancel at the bottom of a template of that size; OK is the default button.
QPushButton *AddOkCancel(CSmartDialog &dialog, const QRect &template_rect, int ok_id, int cancel_id)
{
    const QFont &units = dialog.font();
    const int top = template_rect.height() - ButtonsFromBottom;
    QPushButton *ok = MakeDialogButton(dialog, OkText, ok_id, OkRect.translated(0, top));
    ok->setDefault(true);
    ConnectCommand(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.OnOK(); });
    QPushButton *cancel =
        MakeDialogButton(dialog, CancelText, cancel_id, CancelRect.translated(0, top));
    ConnectCommand(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.OnCancel(); });
    dialog.setFixedSize(MapDialogRect(units, template_rect).size());
    return ok;
}

QLineEdit *AddEdit(QWidget &dialog, int id, int max_length, const QRect &rect)
{
    QLineEdit *edit = MakeDialogEdit(dialog, id, rect);
    edit->setMaxLength(max_length);
    return edit;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// PlayerDialog

PlayerDialog::PlayerDialog(bool host, QWidget *parent)
    : CSmartDialog(TemplateName, parent, PlaceCentre, PlaceCentre, SaveFlags)
    , _edit(nullptr)
    , _check(nullptr)
    , _ok(nullptr)
    , _host(host)
    , _same_side(host)
{
    XC_TRACE(TraceConstructor);
    setWindowTitle(QString::fromLatin1(PlayerCaption));
    MakeDialogLabel(*this, QString::fromLatin1(PlayerLabel), PlayerLabelRect);
    _edit = AddEdit(*this, NameId, MaxName, PlayerEditRect);
    _edit->setText(QString::fromLatin1(host ? HostName : CallerName));
    _edit->selectAll();
    _check = new QCheckBox(QString::fromLatin1(SameSideText), this);
    SetControlId(_check, SameSideId);
    _check->setGeometry(MapDialogRect(font(), PlayerCheckRect));
    // The host plays his own side, so the choice is only the callers'.
    _check->setChecked(host);
    _check->setEnabled(!host);
    _ok = AddOkCancel(*this, PlayerRect, OkId, CancelId);
    connect(_edit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    _name = _edit->text();
}

bool PlayerDialog::IsPlayerName(const QString &name)
{
    // The limit holds for the bytes the messages carry, not only for the characters typed.
    const std::string text = name.toStdString();
    return !name.trimmed().isEmpty() && text.size() <= static_cast<size_t>(MaxName) &&
           peer::IsCleanName(text);
}

void PlayerDialog::UpdateOk()
{
    _ok->setEnabled(IsPlayerName(_edit->text()));
}

void PlayerDialog::OnOK()
{
    // A name the session could not carry is not taken; the dialog stays open.
    if (!IsPlayerName(_edit->text())) return;
    _name = _edit->text();
    // The host's box is fixed: he always plays his own side.
    _same_side = _host || _check->isChecked();
    CSmartDialog::OnOK();
}

// ---------------------------------------------------------------------------------------------
// IPAddressDialog

IPAddressDialog::IPAddressDialog(QWidget *parent)
    : CSmartDialog(TemplateName, parent, PlaceCentre, PlaceCentre, SaveFlags)
    , _edit(nullptr)
    , _ok(nullptr)
{
    XC_TRACE(TraceConstructor);
    setWindowTitle(QString::fromLatin1(AddressCaption));
    MakeDialogLabel(*this, QString::fromLatin1(Prompt), AddressLabelRect);
    _edit = AddEdit(*this, AddressId, MaxAddress, AddressEditRect);
    _ok = AddOkCancel(*this, AddressRect, OkId, CancelId);
    connect(_edit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    UpdateOk();
}

bool IPAddressDialog::IsHostAddress(const QString &text)
{
    if (text.size() > MaxAddress) return false;
    std::string host;
    uint16_t port = 0;
    return peer::ParseHostPort(text.trimmed().toStdString(), host, port);
}

void IPAddressDialog::UpdateOk()
{
    _ok->setEnabled(IsHostAddress(_edit->text()));
}

void IPAddressDialog::OnOK()
{
    // Only an address the session can look up is taken; the dialog stays open otherwise.
    if (!IsHostAddress(_edit->text())) return;
    _address = _edit->text().trimmed();
    CSmartDialog::OnOK();
}

// ---------------------------------------------------------------------------------------------
// KeyDialog

KeyDialog::KeyDialog(int index, QWidget *parent)
    : CSmartDialog(TemplateName, parent, PlaceCentre, PlaceCentre, SaveFlags)
    , _edit(nullptr)
{
    XC_TRACE(TraceConstructor);
    setWindowTitle(QString::fromLatin1(KeyCaption));
    MakeDialogLabel(*this, LabelText(index), KeyLabelRect, LabelId);
    _edit = AddEdit(*this, KeyId, MaxKey, KeyEditRect);
    // A secret: never shown on the screen.
    _edit->setEchoMode(QLineEdit::Password);
    (void)AddOkCancel(*this, KeyRect, OkId, CancelId);
}

QString KeyDialog::LabelText(int index)
{
    if (index == 0) return QStringLiteral("Union encryption key:");
    if (index == 1) return QStringLiteral("Rebel encryption key:");
    return QStringLiteral("Encryption key:");
}

void KeyDialog::OnOK()
{
    _key = _edit->text();
    CSmartDialog::OnOK();
}
