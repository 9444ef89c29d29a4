#pragma once
// The dialogs of the multi-player layer's turn services and the commands that run them:
// termination bids (place, answer, accept), the turn timer of network play, a new network key
// (asked through the window's key dialog), and the key of the enciphered e-mail file as a
// setting. The commands act on the window through `ModemCommandHost`, which the window layer
// (`ModemMenu`) implements.

#include "common/vulm/lib/SmartDialog.h"
#include "zrk/ModemTurn.h"

#include <QString>

#include <string>

class Control;
class QComboBox;
class QLineEdit;
class QWidget;

// "Place PBEM or AI Termination Bid": the current level and the proposed one.
class BidDialog : public CSmartDialog
{
public:
    static constexpr const char *TemplateName = "BIDDIALOG";
    static constexpr const char *Caption = "PBEM Termination Bid Dialog";
    static constexpr int CurrentLevelId = 101;
    static constexpr int ProposedLevelId = 102;
    static constexpr int HelpId = 9;

    // The level names are those of `side`; the list selects `bid` (-1: "No Bid").
    BidDialog(QWidget *parent, int side, int current_level, int bid);

    // The bid chosen, -1 to 4; taken when the dialog ended.
    int Bid() const { return _bid; }

    void done(int result) override;

private:
    QComboBox *_proposed;
    int _bid;
};

// "Respond to PBEM Termination Bid": Accept (OK) or Decline (Cancel).
class RespondDialog : public CSmartDialog
{
public:
    static constexpr const char *TemplateName = "RESPONDDIALOG";
    static constexpr const char *Caption = "Bid Response Dialog";
    static constexpr int CurrentLevelId = 101;
    static constexpr int ProposedLevelId = 102;
    static constexpr int HelpId = 9;

    RespondDialog(QWidget *parent, int side, int current_level, int proposed_level);
};

// "Set Multi-Player Timer".
class TimerDialog : public CSmartDialog
{
public:
    static constexpr const char *TemplateName = "TIMERDIALOG";
    static constexpr int MinutesId = 101;

    TimerDialog(QWidget *parent, int minutes);

    // The minutes typed, clamped to 0..1440 (not a number: 0); taken when the dialog ended.
    int Minutes() const { return _minutes; }

    void done(int result) override;

private:
    QLineEdit *_edit;
    int _minutes;
};

// ---- the key of the enciphered e-mail file

// Kept in the profile's "Options" section beside the other settings, read at start and written
// back at the end; every copy that exchanges files must use the same key.
class EmailKeySetting
{
public:
    static constexpr const char *Key = "pbemkey";

    // Reads the profile's value; a value that is empty or holds anything but printable ASCII
    // gives the default.
    EmailKeySetting();

    const std::string &Value() const { return _value; }
    // False, with nothing changed, for a value the profile would not give back.
    [[nodiscard]] bool Set(const std::string &value);
    void Save() const;

    [[nodiscard]] static bool IsValid(const std::string &value);

private:
    std::string _value;
};

// ---- the commands

// What the bid, timer and key commands need of the window.
class ModemCommandHost
{
public:
    virtual ~ModemCommandHost() = default;
    virtual int Mode() const = 0;
    virtual bool HasSession() const = 0;
    virtual bool IsCampaign() const = 0;
    virtual Control &Engine() = 0;
    virtual QWidget *DialogParent() = 0;
    // The status line, with a beep when the setting "beep" is on.
    virtual void ErrorMessage(const char *text) = 0;
    // Map auto-scrolling paused while a bid dialog is up.
    virtual void PauseAutoScroll(bool pause) = 0;
    virtual void StartTurnTimer() = 0;
    // The status line shows the battle's title line again (side, phase and turns).
    virtual void ShowTitle() = 0;
    // The save folder set to "Saves", then the chain's OnFileSave.
    virtual void SaveBattle() = 0;
    // The main window closed (ends a campaign battle and hands the result to the launcher).
    virtual void CloseWindow() = 0;
    virtual int CampaignResult() const = 0;
    virtual void SetCampaignResult(int result) = 0;
    // The key dialog of the players' module: the network key (index -1) or a side's e-mail
    // password (0, 1), hidden as typed; true on OK with the text.
    virtual bool AskKey(int index, std::string &text) = 0;
    // Messages 'A' and 'k' to every computer.
    virtual void SendTimer(int minutes) = 0;
    virtual void SendKey(const std::string &key) = 0;
};

// The commands 1006, 1009, 1010 and 1012, message 'A', and the acceptance of a bid. The bids are
// those of the e-mail turn's state; the minutes are the turn timer's limit.
class ModemCommands
{
public:
    // `timer_minutes`: the turn timer's limit set before.
    ModemCommands(ModemCommandHost &host, modem::EmailState &email, int timer_minutes = 0);

    void OnModemBid();
    void OnModemRespond();
    // Ends the battle at `_opponent_bid`, `side` being the first side.
    void AcceptBid(int side);
    void OnModemTimer();
    // Message 'A'.
    void ReadTimer(int minutes);
    void OnModemKey();

    int TimerMinutes() const { return _timer_minutes; }

private:
    ModemCommandHost &_host;
    modem::EmailState &_email;
    int _timer_minutes = 0;
};
