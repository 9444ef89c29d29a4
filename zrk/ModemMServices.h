#pragma once
// What the multi-player layer's e-mail, replay, bid, timer, key and chat services keep beside the
// window: the modules that run them and the small bridges through which they reach the window.
// Only the layer's own source files include this.

#include "common/platform/CommandMap.h"
#include "zrk/ModemBids.h"
#include "zrk/ModemM.h"
#include "zrk/ModemReplay.h"
#include "zrk/ModemTurn.h"

#include <string>

struct ModemMenu::Services
{
    // The bid, timer and key commands' view of the window. While a command runs it works on a
    // copy of the e-mail turn's state, handed back before anything else of the window reads it.
    class CommandBridge : public ModemCommandHost
    {
    public:
        explicit CommandBridge(ModemMenu &menu)
            : _menu(menu)
        {}
        int Mode() const override { return _menu._mode; }
        bool HasSession() const override { return _menu._session != nullptr; }
        bool IsCampaign() const override { return _menu.IsCampaignGame(); }
        Control &Engine() override { return *_menu.Engine(); }
        QWidget *DialogParent() override { return &_menu; }
        void ErrorMessage(const char *text) override { _menu.ErrorMessage(text); }
        void PauseAutoScroll(bool pause) override;
        void StartTurnTimer() override;
        void ShowTitle() override;
        void SaveBattle() override;
        void CloseWindow() override;
        int CampaignResult() const override;
        void SetCampaignResult(int result) override;
        bool AskKey(int index, std::string &text) override { return _menu.AskKey(index, text); }
        void SendTimer(int minutes) override;
        void SendKey(const std::string &key) override;

        // Runs one command on the state, then hands the state back to the window.
        template <typename Run>
        void Command(Run run);

    private:
        // The state to the window before it acts, and what the window made of it back.
        void HandBack();
        void TakeBack();

        ModemMenu &_menu;
        modem::EmailState *_state = nullptr;
        ModemCommands *_commands = nullptr;
    };

    // The replay player's view of the window.
    class ReplayBridge : public modem::ReplayHost
    {
    public:
        explicit ReplayBridge(ModemMenu &menu)
            : _menu(menu)
        {}
        int Mode() const override { return _menu._mode; }
        void SetReplayTimer(int milliseconds) override;
        void KillReplayTimer() override;
        void WaitCursor(bool on) override;
        void SetReportTime(int milliseconds) override { _menu.SetReportTime(milliseconds); }
        void RestoreReportTime() override { _menu.RestoreReportTime(); }
        void ShowObjectives(bool show) override;
        modem::Outcome Dispatch(const std::string &record) override;
        bool DispatchContinues() const override { return true; }
        void StartLocalTurn() override { (void)_menu.EmailBattleStart(true, false); }
        void ErrorMessage(const char *text) override { _menu.ErrorMessage(text); }

    private:
        ModemMenu &_menu;
    };

    // The turn timer's view of the window.
    class TimerBridge : public modem::TurnTimerHost
    {
    public:
        explicit TimerBridge(ModemMenu &menu)
            : _menu(menu)
        {}
        void SetIcon(int icon) override;
        void SetTurnTimer(int milliseconds) override;
        void KillTurnTimer() override;
        void SendTimerWarning() override;
        void ForceAdvance() override { (void)_menu.AdvanceNext(true); }

    private:
        ModemMenu &_menu;
    };

    // The e-mail turn's state as the window holds it, and back.
    static modem::EmailState EmailState(const ModemMenu &menu);
    static void Keep(ModemMenu &menu, const modem::EmailState &state);

    explicit Services(ModemMenu &menu)
        : _command_bridge(menu)
        , _replay_bridge(menu)
        , _timer_bridge(menu)
        , _replay(_replay_bridge, menu._replay, menu._show_replay_reports)
        , _timer(_timer_bridge)
    {}

    CommandBridge _command_bridge;
    ReplayBridge _replay_bridge;
    TimerBridge _timer_bridge;
    modem::ReplayPlayer _replay;
    modem::TurnTimer _timer;
    EmailKeySetting _email_key;
    // The battle part of the e-mail file read last, deciphered: kept in memory, never in "Saves".
    std::string _email_battle;
    bool _has_email_battle = false;
    // What the player is told about the e-mail file written last, once it is on the disk.
    modem::EmailWriteNotice _write_notice = modem::EmailWriteNotice::None;
};
