#pragma once
// The chat window of network play: a modeless dialog with the input line, the log of the lines
// said and a check box for lines meant for the sender's side only. Enter sends; received lines
// are added to the log, which keeps only its last 1023 characters, and the caption blinks once.

#include "common/vulm/lib/SmartDialog.h"
#include "zrk/ModemText.h"

#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class XCPeerDP;
class QLineEdit;
class QPlainTextEdit;

class CommDialog : public CSmartDialog
{
public:
    static constexpr const char *TemplateName = "COMMDIALOG";
    static constexpr const char *Caption = "Comm Dialog";
    static constexpr int InputId = 101;
    static constexpr int LogId = 102;
    static constexpr int SideOnlyId = 103;
    // The caption's second flash, after this many milliseconds (the window's timer 7).
    static constexpr int FlashTimerId = 7;
    static constexpr int FlashMilliseconds = 100;

    // The send callback: the check box and the line as built (`ModemMenu::SendChat`).
    using SendCallback = std::function<void(bool side_only, const std::string &line)>;

    // Created hidden, as a window of its own beside the parent, its centre at three quarters of
    // the parent's width and height; `name` is the local player's name in the session.
    CommDialog(QWidget *parent, std::string name, SendCallback send);

    // The input line and the check box as the line to send; the input is cut to 1023
    // characters.
    std::string BuildLine() const;
    // Enter: the line is built, the input cleared, the line shown in the own log and sent.
    void OnSend();
    // Shows the window and adds the line to the log (only the last 1023 characters stay), the
    // caret at the end, and the caption flashed now and once more on timer 7.
    void AddText(const std::string &line);

    // The local player's name in the session, taken when the window is first shown.
    const std::string &Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    std::string LogText() const;
    bool IsFlashTimerActive() const { return _flash_timer.isActive(); }
    int Flashes() const { return _flashes; }

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void Flash();
    // Its centre at three quarters of the main window's width and height.
    void Place();

    std::string _name;
    SendCallback _send;
    QLineEdit *_input;
    QPlainTextEdit *_log;
    QCheckBox *_side_only;
    QTimer _flash_timer;
    int _flashes = 0;
};

// `ModemMenu::OnModemComm`: without a session "Comm dialog only available when modem is being
// used" through `error`; else the window, created once with the local player's name from the
// session (a window made before without a name takes it now), is shown. Null when refused.
CommDialog *OnModemComm(std::unique_ptr<CommDialog> &dialog, QWidget *window, XCPeerDP *session,
                        CommDialog::SendCallback send,
                        const std::function<void(const char *)> &error);

// Message 'c' as the receiver shows it: only in modes 1 and 2, only a line for this computer
// (`modem::IsChatShown`); true when it was added to the window's log (the caller then beeps when
// the setting "beep" is on).
[[nodiscard]] bool ReadChat(CommDialog &dialog, int mode, const modem::ChatFields &chat,
                            bool same_side_as_host);

// Message 'c' from the local player (`ModemMenu::SendChat`): the side-only digit, the
// same-side-as-host digit and the line; a side-only line goes to each player of the sender's side
// (`own_side`, the sender among them or not), a plain one to every player.
void SendChat(XCPeerDP &session, bool side_only, bool same_side_as_host, const std::string &line,
              const std::vector<unsigned> &own_side);
