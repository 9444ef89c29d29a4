// The multi-player layer's termination bids, turn timer, keys and chat, and the services' parts
// that the layer's other files share.
#include "common/addons/lib/Logging.h"
#include "common/dorq/lib/PeerDP.h"
#include "common/vulm/lib/Scroller.h"
#include "zrk/ModemChat.h"
#include "zrk/ModemDialogs.h"
#include "zrk/ModemMServices.h"
#include "zrk/Zrk.h"

#include <QKeyEvent>

#include <openssl/crypto.h>

#include <utility>

// ---------------------------------------------------------------------------------------------
// The services

void ModemMenu::ServicesDeleter::operator()(Services *services) const
{
    // The delete stands where ModemMServices.h has made Services a complete type; through a mere
    // declaration its destructor would not run.
    delete services;
}

void ModemMenu::MakeServices()
{
    // Comes before the commands are registered, because their handlers reach through _services
    // without testing it.
    _services.reset(new Services(*this));
    // Made here, placed beside the window when first shown: until then it is nobody's child, so
    // the window's own dialogs are the only ones found among its children.
    _comm_dialog = std::make_unique<CommDialog>(
        nullptr, std::string(),
        [this](bool side_only, const std::string &line) { SendChat(side_only, line); });
    CommandTable &table = _commands.AddLayer("ModemMenu services");
    table.OnCommand(KeyCommand, [this] { OnModemKey(); });
    table.OnCommand(RestartCommand, [this] { OnModemRestart(); });
    table.OnCommand(BidCommand, [this] { OnModemBid(); });
    table.OnCommand(RespondCommand, [this] { OnModemRespond(); });
    table.OnCommand(TimerCommand, [this] { OnModemTimer(); });
}

modem::EmailState ModemMenu::Services::EmailState(const ModemMenu &menu)
{
    // A copy, not a view: what a command changes in it reaches the menu only when Keep writes it
    // back.
    modem::EmailState state;
    state._side = menu._side;
    state._bid = menu._bid;
    state._opponent_bid = menu._opponent_bid;
    state._passwords = menu._passwords;
    state._completed = menu._completed;
    state._pemx_loaded = menu._pemx_loaded;
    return state;
}

void ModemMenu::Services::Keep(ModemMenu &menu, const modem::EmailState &state)
{
    // The exact reverse of EmailState. A field added to one must be added to the other, or a
    // command's change to it is lost at the hand-back.
    menu._side = state._side;
    menu._bid = state._bid;
    menu._opponent_bid = state._opponent_bid;
    menu._passwords = state._passwords;
    menu._completed = state._completed;
    menu._pemx_loaded = state._pemx_loaded;
}

const std::string &ModemMenu::EmailKey() const
{
    return _services->_email_key.Value();
}

void ModemMenu::OnDestroy()
{
    // _services must still exist after the base has finished, since the key is saved through it.
    OptionsMenu::OnDestroy();
    // Written back with the other settings.
    _services->_email_key.Save();
}

bool ModemMenu::AskKey(int index, std::string &text)
{
    // Remembered before the dialog runs, so that the resume below matches the pause even if the
    // scrolling type changes meanwhile.
    const bool paused = _scrolling_type == 1;
    if (paused) XCScroller::PauseAutoScroll(true);
    KeyDialog dialog(index, this);
    const bool ok = dialog.DoModal() == QDialog::Accepted;
    if (paused) XCScroller::PauseAutoScroll(false);
    // Scrolling has already been resumed here, so a cancelled dialog does not leave it paused. The
    // caller's text stays untouched on cancel.
    if (!ok) return false;
    text = dialog.Key().toStdString();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The commands' bridge

template <typename Run>
void ModemMenu::Services::CommandBridge::Command(Run run)
{
    // The command works on a copy of the menu's state. While it runs, _state and _commands point
    // at these locals, so that the bridge's methods can hand the copy back and take it again in
    // the middle of the command.
    modem::EmailState state = Services::EmailState(_menu);
    ModemCommands commands(*this, state, _menu._timer_minutes);
    _state = &state;
    _commands = &commands;
    run(commands);
    HandBack();
    // Both pointed at locals that end with this call; null tells HandBack and TakeBack that no
    // command is running.
    _state = nullptr;
    _commands = nullptr;
}

void ModemMenu::Services::CommandBridge::HandBack()
{
    // The minutes travel apart from the state because the commands object holds them. Outside a
    // command both pointers are null and the menu keeps its values.
    if (_state != nullptr) Services::Keep(_menu, *_state);
    if (_commands != nullptr) _menu._timer_minutes = _commands->TimerMinutes();
}

void ModemMenu::Services::CommandBridge::PauseAutoScroll(bool pause)
{
    // Type 1 is the one that is paused, as in AskKey; for another type the call does nothing.
    if (_scrolling_type == 1) XCScroller::PauseAutoScroll(pause);
}

void ModemMenu::Services::CommandBridge::TakeBack()
{
    // The timer minutes are not taken again: the commands object keeps its own, and the next
    // HandBack writes them over the menu's.
    if (_state != nullptr) *_state = Services::EmailState(_menu);
}

void ModemMenu::Services::CommandBridge::StartTurnTimer()
{
    // The menu starts the timer from its own _timer_minutes. If the running command has just
    // changed 10 minutes to 5, the timer would start with 10 without this hand-back.
    HandBack();
    _menu.StartTurnTimer();
    TakeBack();
}

void ModemMenu::Services::CommandBridge::ShowTitle()
{
    // The menu's methods see its fields, not the command's copy, so the copy goes in before the
    // call and is read again after it.
    HandBack();
    _menu.ShowTitle();
    TakeBack();
}

void ModemMenu::Services::CommandBridge::SaveBattle()
{
    HandBack();
    _menu.SetFolder("Saves");
    // The save may ask and keep the local e-mail password: the command goes on from there.
    _menu.OnFileSave();
    // Without this the HandBack at the end of Command would write the older copy over whatever the
    // save changed in the menu.
    TakeBack();
}

void ModemMenu::Services::CommandBridge::CloseWindow()
{
    // The window must outlive OnFileExit: TakeBack reads it straight afterwards, and Command
    // writes to it once more when the command returns.
    HandBack();
    _menu.OnFileExit();
    TakeBack();
}

int ModemMenu::Services::CommandBridge::CampaignResult() const
{
    return _campaign_result;
}

void ModemMenu::Services::CommandBridge::SetCampaignResult(int result)
{
    // Held by the bridge itself, outside the state that is copied to and fro, so it lasts from one
    // command to the next.
    _campaign_result = result;
}

void ModemMenu::Services::CommandBridge::SendTimer(int minutes)
{
    _menu.SendTo(0, modem::Texts::Timer(minutes));
}

void ModemMenu::Services::CommandBridge::SendKey(const std::string &key)
{
    // The message is a second copy of the key, kept in a named string so that it can be wiped once
    // sent. OPENSSL_cleanse is used because a compiler may drop a plain overwrite of memory that
    // is not read again. The caller's key is left as it is.
    std::string text = modem::Texts::Key(key);
    _menu.SendTo(0, text);
    OPENSSL_cleanse(text.data(), text.size());
}

// ---------------------------------------------------------------------------------------------
// Bids

void ModemMenu::OnModemBid()
{
    // Run through Command, like the other handlers here, so that the bids it changes are written
    // back to the menu.
    _services->_command_bridge.Command([](ModemCommands &commands) { commands.OnModemBid(); });
}

void ModemMenu::OnModemRespond()
{
    _services->_command_bridge.Command([](ModemCommands &commands) { commands.OnModemRespond(); });
}

void ModemMenu::AcceptBid(int side)
{
    _services->_command_bridge.Command(
        [side](ModemCommands &commands) { commands.AcceptBid(side); });
}

// ---------------------------------------------------------------------------------------------
// The turn timer

void ModemMenu::OnModemTimer()
{
    _services->_command_bridge.Command([](ModemCommands &commands) { commands.OnModemTimer(); });
}

void ModemMenu::ReadTimer(const modem::TimerFields &fields)
{
    const int minutes = fields._minutes;
    _services->_command_bridge.Command(
        [minutes](ModemCommands &commands) { commands.ReadTimer(minutes); });
}

void ModemMenu::StartTurnTimer()
{
    _services->_timer.Start(_mode, HasLocalControl(), CommanderHasControl(), _timer_minutes);
}

void ModemMenu::TurnTimeout()
{
    _services->_timer.Timeout(HasLocalControl());
}

void ModemMenu::ReadTimerWarning()
{
    _services->_timer.Warning(HasLocalControl());
}

int ModemMenu::TimerIcon() const
{
    return _services->_timer.Icon();
}

void ModemMenu::Services::TimerBridge::SetIcon(int icon)
{
    // Without a status bar the change is dropped; TimerIcon asks the timer itself and so still
    // gives the current icon.
    if (MapStatus *status = _menu.StatusBar()) status->SetIcon(icon);
}

void ModemMenu::Services::TimerBridge::SetTurnTimer(int milliseconds)
{
    // Milliseconds here, while the menu keeps minutes: 5 minutes are 300000. KillTurnTimer names
    // the same id, so it ends what this starts.
    _menu.SetTimer(TurnTimer, milliseconds);
}

void ModemMenu::Services::TimerBridge::KillTurnTimer()
{
    _menu.KillTimer(TurnTimer);
}

void ModemMenu::Services::TimerBridge::SendTimerWarning()
{
    _menu.SendTo(0, modem::Texts::TimerWarning());
}

// ---------------------------------------------------------------------------------------------
// Keys

void ModemMenu::OnModemKey()
{
    _services->_command_bridge.Command([](ModemCommands &commands) { commands.OnModemKey(); });
}

// ---------------------------------------------------------------------------------------------
// Chat

void ModemMenu::AdoptChat()
{
    // Qt hides a widget whose parent is set, so doing it again would make an open chat window
    // vanish.
    if (!_comm_dialog || _comm_dialog->parentWidget() == this) return;
    // The flags are passed on because setParent without them resets them; Qt::Dialog keeps the
    // chat a window of its own instead of a part of the main window. The unique_ptr still owns it:
    // as a member it is destroyed before the QWidget base deletes its children.
    _comm_dialog->setParent(this, _comm_dialog->windowFlags() | Qt::Dialog);
}

void ModemMenu::OnModemComm()
{
    // Without a session the dialog stays unparented, and the free function is given a null
    // session. The leading :: is needed, as the member of the same name would hide that function.
    if (_session) AdoptChat();
    (void)::OnModemComm(
        _comm_dialog, this, _session.get(),
        [this](bool side_only, const std::string &line) { SendChat(side_only, line); },
        [this](const char *text) { ErrorMessage(text); });
}

void ModemMenu::SendChat(bool side_only, const std::string &line)
{
    if (!_session) return;
    // Collected anew for each line, so a player who has left or switched sides is no longer among
    // the ids.
    std::vector<unsigned> own_side;
    ListIterator<MultiPlayer> it(_players.Side(_side));
    while (ListNode<MultiPlayer> *node = it.Next())
        own_side.push_back(node->_value._id);
    ::SendChat(*_session, side_only, _same_side_as_host, line, own_side);
}

void ModemMenu::ReadChat(const modem::ChatFields &fields)
{
    if (!_comm_dialog) return;
    if (_mode == ModeHost || _mode == ModeCaller) AdoptChat();
    // ReadChat must stay the first operand: with the option tested first, a player who has turned
    // the beep off would have his chat lines skipped altogether.
    if (::ReadChat(*_comm_dialog, _mode, fields, _same_side_as_host) && IsOptionSet("beep"))
        SystemBeep();
}
