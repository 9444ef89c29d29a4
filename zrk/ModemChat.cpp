// The chat window of network play.

#include "zrk/ModemChat.h"

#include "common/addons/lib/Logging.h"
#include "common/dorq/lib/PeerDP.h"
#include "common/platform/ControlId.h"
#include "common/platform/DialogUnits.h"
#include "zrk/ModemTurn.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include <utility>

namespace {

// The template, in dialog units.
constexpr QRect CommRect(0, 0, 240, 160);
constexpr QRect LogRect(7, 7, 226, 112);
constexpr QRect InputRect(7, 124, 226, 12);
constexpr QRect SideOnlyRect(7, 141, 160, 12);
// Where the window's centre lies in the main window.
constexpr double CentreFraction = 0.75;

} // namespace

// The log, input and check box are Qt children of the dialog, which deletes them, so the raw
// pointers own nothing. The constructor ends hidden; AddText or OnModemComm shows the window
// later.
CommDialog::CommDialog(QWidget *parent, std::string name, SendCallback send)
    : CSmartDialog(TemplateName, parent, 0.75F, 0.75F, 0)
    , _name(std::move(name))
    , _send(std::move(send))
    , _input(nullptr)
    , _log(nullptr)
    , _side_only(nullptr)
{
    XC_TRACE(TraceConstructor);
    // A window of its own beside the main window, as a modeless dialog is.
    setParent(parent, windowFlags() | Qt::Dialog);
    setModal(false);
    setWindowTitle(Caption);
    // Dialog units scale with the font, so the controls and the window size are mapped with the
    // same one; mixing fonts would let the controls run past the window's edge.
    const QFont &units = font();
    _log = new QPlainTextEdit(this);
    SetControlId(_log, LogId);
    _log->setGeometry(MapDialogRect(units, LogRect));
    _log->setReadOnly(true);
    _input = new QLineEdit(this);
    SetControlId(_input, InputId);
    _input->setGeometry(MapDialogRect(units, InputRect));
    _input->setMaxLength(static_cast<int>(modem::MaxChatText));
    // Enter in the input sends, as the dialog's OK did.
    connect(_input, &QLineEdit::returnPressed, this, [this] { OnSend(); });
    _side_only = new QCheckBox(QStringLiteral("Send to my side only"), this);
    SetControlId(_side_only, SideOnlyId);
    _side_only->setGeometry(MapDialogRect(units, SideOnlyRect));
    // The size must be set before Place, which takes half the width and height to find the corner.
    resize(MapDialogRect(units, CommRect).size());
    Place();
    // Single shot: a line added gives one delayed flash, not a repeating one.
    _flash_timer.setSingleShot(true);
    connect(&_flash_timer, &QTimer::timeout, this, [this] { Flash(); });
    hide();
}

// Puts the dialog's centre at three quarters of the parent. With a parent at (100, 50) of 1200 by
// 800 the centre is (1000, 650), and a dialog of 400 by 300 moves to (800, 500). Without a parent
// the position stays as it is.
void CommDialog::Place()
{
    const QWidget *window = parentWidget();
    if (window == nullptr) return;
    const QRect frame = window->geometry();
    const QPoint centre(frame.left() + static_cast<int>(frame.width() * CentreFraction),
                        frame.top() + static_cast<int>(frame.height() * CentreFraction));
    move(centre.x() - width() / 2, centre.y() - height() / 2);
}

bool CommDialog::OnInitDialog()
{
    (void)CSmartDialog::OnInitDialog();
    // The base places a dialog by fractions of the room left around it; this one is placed by
    // its centre.
    Place();
    return true;
}

std::string CommDialog::BuildLine() const
{
    const std::string text =
        _input->text().left(static_cast<int>(modem::MaxChatText)).toStdString();
    return modem::BuildChatLine(_name, text, _side_only->isChecked());
}

void CommDialog::OnSend()
{
    XC_TRACE(TraceLevel);
    // The line and the check box are read before the input is cleared, since BuildLine takes its
    // text from the input.
    const std::string line = BuildLine();
    const bool side_only = _side_only->isChecked();
    _input->clear();
    AddText(line);
    // An empty callback would throw when called; without one the line is still shown in the own
    // log.
    if (_send) _send(side_only, line);
}

void CommDialog::AddText(const std::string &line)
{
    XC_TRACE(TraceLevel);
    show();
    // The edit breaks lines at "\n" alone: the log keeps "\r\n" and the edit shows "\n".
    const std::string text = modem::AppendChatLog(LogText(), line);
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    _log->setPlainText(shown);
    // setPlainText puts the caret back at the start, and textCursor hands out a copy, so the moved
    // caret has to be set again before the view can scroll to it.
    QTextCursor caret = _log->textCursor();
    caret.movePosition(QTextCursor::End);
    _log->setTextCursor(caret);
    _log->ensureCursorVisible();
    _flash_timer.stop();
    Flash();
    _flash_timer.start(FlashMilliseconds);
}

// Undoes the line end change of AddText, so that AppendChatLog gets the log with "\r\n" again:
// "a\nb" comes back as "a\r\nb".
std::string CommDialog::LogText() const
{
    QString text = _log->toPlainText();
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text.toStdString();
}

void CommDialog::Flash()
{
    ++_flashes;
    QApplication::alert(this, FlashMilliseconds);
}

void CommDialog::OnOK()
{
    OnSend();
}

// Closing only hides the window: it lives as long as the main window.
void CommDialog::OnCancel()
{
    SavePlacement();
    hide();
}

// The caller's pointer owns the window and the returned one is borrowed. The main window is also
// its Qt parent, so the caller's pointer must be reset before the main window goes. The send
// callback is taken only when the window is created; later calls drop theirs.
CommDialog *OnModemComm(std::unique_ptr<CommDialog> &dialog, QWidget *window, XCPeerDP *session,
                        CommDialog::SendCallback send,
                        const std::function<void(const char *)> &error)
{
    XC_TRACE(TraceLevel);
    if (session == nullptr) {
        if (error) error("Comm dialog only available when modem is being used");
        return nullptr;
    }
    if (dialog == nullptr || dialog->Name().empty()) {
        const std::unique_ptr<char[]> name = session->GetPlayerName(session->OwnId());
        std::string own = name != nullptr ? name.get() : "";
        if (dialog == nullptr)
            dialog = std::make_unique<CommDialog>(window, std::move(own), std::move(send));
        else
            dialog->SetName(std::move(own));
    }
    dialog->show();
    dialog->raise();
    return dialog.get();
}

bool ReadChat(CommDialog &dialog, int mode, const modem::ChatFields &chat, bool same_side_as_host)
{
    if (mode != 1 && mode != 2) return false;
    if (!modem::IsChatShown(chat, same_side_as_host)) return false;
    dialog.AddText(chat._line);
    return true;
}

void SendChat(XCPeerDP &session, bool side_only, bool same_side_as_host, const std::string &line,
              const std::vector<unsigned> &own_side)
{
    XC_TRACE(TraceLevel);
    const std::string text = modem::Texts::Chat(side_only, same_side_as_host, line);
    // The result of a send is ignored, so a player who cannot be reached does not keep the line
    // from the others.
    for (const unsigned id : modem::ChatRecipients(side_only, own_side, session.OwnId()))
        (void)session.SendTo(id, text.c_str());
}
