// The multi-player layer's turn services: termination bids, the turn timer, and the network and
// e-mail keys.

#include "zrk/ModemBids.h"

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/ControlId.h"
#include "common/platform/DialogUnits.h"
#include "common/platform/InputGuard.h"
#include "common/platform/Profile.h"
#include "src/Ai/Control.h"
#include "zrk/ApplOptions.h"
#include "zrk/DialogParts.h"
#include "zrk/ModemFile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <openssl/crypto.h>

namespace {

// The templates, in dialog units.
constexpr QRect BidRect(0, 0, 200, 96);
// The rows keep a margin of 7 units on both sides: 7 + 186 = 193 in a dialog 200 wide. A change of
// BidRect has to be carried through these rectangles by hand.
constexpr QRect BidCurrentLabel(7, 7, 186, 9);
constexpr QRect BidCurrentEdit(7, 17, 186, 12);
constexpr QRect BidProposedLabel(7, 34, 186, 9);
constexpr QRect BidProposedCombo(7, 44, 186, 12);
// The three buttons fill the same width with gaps of 9: 7 + 56 = 63, then 72 to 128, then 137 to
// 193. Their bottom edge, 75 + 14 = 89, leaves 7 of the height of 96.
constexpr QRect BidButtons[3] = {{7, 75, 56, 14}, {72, 75, 56, 14}, {137, 75, 56, 14}};

constexpr QRect TimerRect(0, 0, 180, 60);
constexpr QRect TimerLabel(7, 7, 166, 9);
constexpr QRect TimerEdit(7, 18, 166, 12);
// Two buttons centred in a width of 180: the first starts at 33 and the second ends at 97 + 50 =
// 147, which leaves 33 on the right. There is no third rectangle, so the Help button must not be
// asked for with this array.
constexpr QRect TimerButtons[2] = {{33, 39, 50, 14}, {97, 39, 50, 14}};

// OK (or Accept) as the default, Cancel (or Decline), and Help when asked.
void AddAnswerButtons(QDialog *dialog, const QString &ok, const QString &cancel, const QRect *rects,
                      bool help)
{
    QPushButton *accept = MakeDialogButton(*dialog, ok, IDOK, rects[0]);
    accept->setDefault(true);
    // Both answers go through QDialog's accept and reject, which call the virtual done. That is
    // how the dialogs below get to read their controls before closing.
    ConnectCommand(accept, &QPushButton::clicked, dialog, [dialog] { dialog->accept(); });
    QPushButton *reject = MakeDialogButton(*dialog, cancel, IDCANCEL, rects[1]);
    ConnectCommand(reject, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
    // The third rectangle is read only under this test, which lets the timer dialog pass an array
    // of two.
    if (help) MakeHelpButton(*dialog, BidDialog::HelpId, rects[2]);
}

// Current and proposed level as the two bid dialogs show them.
QLineEdit *AddLevelEdit(QDialog *dialog, int id, const QString &caption, const QRect &label,
                        const QRect &rect, const std::string &level)
{
    MakeDialogLabel(*dialog, caption, label);
    QLineEdit *edit = MakeDialogEdit(*dialog, id, rect);
    edit->setText(QString::fromStdString(level));
    // Read-only rather than disabled, so the text can still be selected and copied.
    edit->setReadOnly(true);
    return edit;
}

} // namespace

// ---------------------------------------------------------------- BidDialog

BidDialog::BidDialog(QWidget *parent, int side, int current_level, int bid)
    : CSmartDialog(TemplateName, parent, PlaceCentre, PlaceCentre, SavePosition)
    , _proposed(nullptr)
    , _bid(bid)
{
    XC_TRACE(TraceConstructor);
    setWindowTitle(Caption);
    AddLevelEdit(this, CurrentLevelId, QStringLiteral("Current Victory Level"), BidCurrentLabel,
                 BidCurrentEdit, modem::VictoryLevelName(side, current_level));
    MakeDialogLabel(*this, QStringLiteral("Proposed Level"), BidProposedLabel);
    _proposed = new QComboBox(this);
    SetControlId(_proposed, ProposedLevelId);
    _proposed->setGeometry(MapDialogRect(font(), BidProposedCombo));
    for (const std::string &row : modem::BidChoices(side))
        _proposed->addItem(QString::fromStdString(row));
    // The list starts with "No Bid", so a row is the bid plus one: bid -1 gives row 0 and bid 4
    // gives row 5. A bid outside the list falls back to row 0.
    const int row = bid + 1;
    _proposed->setCurrentIndex(row >= 0 && row < _proposed->count() ? row : 0);
    AddAnswerButtons(this, QStringLiteral("OK"), QStringLiteral("Cancel"), BidButtons, true);
    resize(MapDialogRect(font(), BidRect).size());
}

void BidDialog::done(int result)
{
    // The inverse of the row computed in the constructor. It runs for Cancel as well as OK, so the
    // caller must look at the dialog's result before using Bid().
    if (_proposed != nullptr) _bid = _proposed->currentIndex() - 1;
    CSmartDialog::done(result);
}

// ---------------------------------------------------------------- RespondDialog

RespondDialog::RespondDialog(QWidget *parent, int side, int current_level, int proposed_level)
    : CSmartDialog(TemplateName, parent, PlaceCentre, PlaceCentre, SavePosition)
{
    XC_TRACE(TraceConstructor);
    setWindowTitle(Caption);
    AddLevelEdit(this, CurrentLevelId, QStringLiteral("Current Victory Level"), BidCurrentLabel,
                 BidCurrentEdit, modem::VictoryLevelName(side, current_level));
    // The proposed level stands where the bid dialog has its list, but as a read-only field: the
    // answer is given by the buttons alone.
    AddLevelEdit(this, ProposedLevelId, QStringLiteral("Proposed Level"), BidProposedLabel,
                 BidProposedCombo, modem::VictoryLevelName(side, proposed_level));
    AddAnswerButtons(this, QStringLiteral("Accept"), QStringLiteral("Decline"), BidButtons, true);
    resize(MapDialogRect(font(), BidRect).size());
}

// ---------------------------------------------------------------- TimerDialog

TimerDialog::TimerDialog(QWidget *parent, int minutes)
    : CSmartDialog(TemplateName, parent, PlaceCentre, PlaceCentre, SavePosition)
    , _edit(nullptr)
    , _minutes(minutes)
{
    XC_TRACE(TraceConstructor);
    setWindowTitle(QStringLiteral("Multi-Player Timer"));
    MakeDialogLabel(*this, QStringLiteral("Enter timeout value in minutes"), TimerLabel);
    _edit = MakeDialogEdit(*this, MinutesId, TimerEdit);
    // The starting value is shown as passed in; limits are applied when the dialog ends, to
    // whatever text is then in the field.
    _edit->setText(QString::number(minutes));
    AddAnswerButtons(this, QStringLiteral("OK"), QStringLiteral("Cancel"), TimerButtons, false);
    resize(MapDialogRect(font(), TimerRect).size());
}

void TimerDialog::done(int result)
{
    // Taken on Cancel too, so Minutes() counts only after an accepted dialog. OnModemTimer returns
    // before reading it otherwise.
    if (_edit != nullptr) _minutes = modem::TimerMinutesFromText(_edit->text().toStdString());
    CSmartDialog::done(result);
}

// ---------------------------------------------------------------- EmailKeySetting

EmailKeySetting::EmailKeySetting()
    : _value(modem::DefaultEmailKey)
{
    // The member already holds the default, which serves both as the fallback for a missing
    // profile entry and as the value kept when the entry read is not valid.
    const std::string read =
        GetProfileString(OptionsSection, Key, QString::fromStdString(_value)).toStdString();
    if (IsValid(read))
        _value = read;
    else
        XC_LOG(LogToErrorLog, false, LogWarning, 108,
               "the profile's e-mail file key is not printable text; the default is used");
}

bool EmailKeySetting::IsValid(const std::string &value)
{
    if (value.empty()) return false;
    for (const char c : value) {
        // Bytes above 127 are rejected whether char is signed or not: as signed values they are
        // negative and fall below the space, as unsigned ones they lie above the tilde.
        if (c < ' ' || c > '~') return false;
    }
    return true;
}

bool EmailKeySetting::Set(const std::string &value)
{
    // The same test as at reading, so a key accepted here is not discarded for its characters at
    // the next start. Set changes the value in memory; Save writes it to the profile.
    if (!IsValid(value)) return false;
    _value = value;
    return true;
}

void EmailKeySetting::Save() const
{
    WriteProfileString(OptionsSection, Key, QString::fromStdString(_value));
}

// ---------------------------------------------------------------- ModemCommands

ModemCommands::ModemCommands(ModemCommandHost &host, modem::EmailState &email, int timer_minutes)
    : _host(host)
    , _email(email)
    , _timer_minutes(modem::ClampTimerMinutes(timer_minutes))
{}

void ModemCommands::OnModemBid()
{
    XC_TRACE(TraceLevel);
    // Mode 3 is play by e-mail. A campaign battle may place a bid in another mode too, so the
    // refusal needs both conditions.
    if (_host.Mode() != 3 && !_host.IsCampaign()) {
        _host.ErrorMessage("Termination bid may only be placed during PBEM or Campaign Game");
        return;
    }
    const modem::VictoryStanding standing = modem::CurrentVictoryLevel(_host.Engine());
    _host.PauseAutoScroll(true);
    // The dialog opens on the bid placed before, so confirming it unchanged keeps that bid, and
    // choosing "No Bid" withdraws it.
    BidDialog dialog(_host.DialogParent(), standing._side, standing._level, _email._bid);
    const bool ok = dialog.DoModal() == QDialog::Accepted;
    _host.PauseAutoScroll(false);
    if (!ok) return;
    _email._bid = dialog.Bid();
    // Against the computer the bid is accepted at once; by e-mail it travels in the next file.
    if (_email._bid != modem::NoBid && _host.Mode() != 3) {
        // AcceptBid takes the level from the opponent's bid, so the player's own bid is copied
        // there first. Without this the battle would end at whatever bid was left in that field.
        _email._opponent_bid = _email._bid;
        AcceptBid(standing._side);
    }
}

void ModemCommands::OnModemRespond()
{
    XC_TRACE(TraceLevel);
    if (_host.Mode() != 3) {
        _host.ErrorMessage("Bids may only be responded to during PBEM");
        return;
    }
    // Checked before the dialog is built, since its proposed level is named from this bid and "no
    // bid" is not a level.
    if (_email._opponent_bid == modem::NoBid) {
        _host.ErrorMessage("There is no bid from your opponent to respond to");
        return;
    }
    const modem::VictoryStanding standing = modem::CurrentVictoryLevel(_host.Engine());
    RespondDialog dialog(_host.DialogParent(), standing._side, standing._level,
                         _email._opponent_bid);
    // Declining changes nothing here: the opponent's bid stays in the e-mail state and can still
    // be answered later.
    if (dialog.DoModal() == QDialog::Accepted) AcceptBid(standing._side);
}

void ModemCommands::AcceptBid(int side)
{
    XC_TRACE(TraceLevel);
    // The result is worked out from the bid and the result so far, and must be stored before
    // CloseWindow, which hands it to the launcher.
    _host.SetCampaignResult(
        modem::CampaignResult(side, _email._opponent_bid, _host.CampaignResult()));
    modem::EndAtNextAdvance(_host.Engine(), side);
    // The phase is another now: the status line says so.
    _host.ShowTitle();
    _host.StartTurnTimer();
    // Saved after the engine has been set to end, so the saved battle carries the accepted bid's
    // outcome, and before the campaign window is closed.
    _host.SaveBattle();
    if (_host.IsCampaign()) _host.CloseWindow();
}

void ModemCommands::OnModemTimer()
{
    XC_TRACE(TraceLevel);
    if (!_host.HasSession()) {
        _host.ErrorMessage("Timer can only be established under network play");
        return;
    }
    // Only the test for a session has passed at this point; mode 2 is the caller's end of it,
    // which receives the limit through ReadTimer instead of setting it.
    if (_host.Mode() == 2) {
        _host.ErrorMessage("Only the modem host can establish timer");
        return;
    }
    TimerDialog dialog(_host.DialogParent(), _timer_minutes);
    if (dialog.DoModal() != QDialog::Accepted) return;
    _timer_minutes = dialog.Minutes();
    // The local timer is restarted with the new limit, then the same minutes are sent so that the
    // other computers restart theirs.
    _host.StartTurnTimer();
    _host.SendTimer(_timer_minutes);
}

void ModemCommands::ReadTimer(int minutes)
{
    XC_TRACE(TraceLevel);
    // Clamped again on arrival, because the number comes from a message and not from this
    // computer's dialog.
    _timer_minutes = modem::ClampTimerMinutes(minutes);
    _host.StartTurnTimer();
    MessageBoxX(modem::TimerMessage(_timer_minutes).c_str(), "Timer Message", MB_OK);
}

void ModemCommands::OnModemKey()
{
    XC_TRACE(TraceLevel);
    if (_host.Mode() != 2) {
        _host.ErrorMessage("Encryption keys are only used with modem callers");
        return;
    }
    // The key is kept in a local string and the member state is left alone. On Cancel nothing is
    // sent, and the key in use stays.
    std::string key;
    if (!_host.AskKey(-1, key)) return;
    // Sent to every computer and kept by none of the senders: the host's saves use it.
    _host.SendKey(key);
    // Overwrites the characters before the string is released, which its destructor does not do. A
    // plain memset here could be dropped by the compiler as a write that is not read again.
    OPENSSL_cleanse(key.data(), key.size());
}
