#pragma once
// The small modal dialogs of network play: the player's name and side before hosting or joining,
// the host's address, and the network key. Each keeps what was typed after it closes; the caller
// uses it only when the dialog ended with OK.

#include "common/vulm/lib/SmartDialog.h"

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "PlayerDialog": the name (edit 101) and whether to play the host's side (check box 102).
class PlayerDialog : public CSmartDialog
{
public:
    static constexpr const char *TemplateName = "PlayerDialog";
    static constexpr int NameId = 101;
    static constexpr int SameSideId = 102;
    static constexpr int OkId = 1;
    static constexpr int CancelId = 2;
    static constexpr int MaxName = 79;
    static constexpr const char *HostName = "Host";
    static constexpr const char *CallerName = "Caller";

    // The host's dialog presets "Host" and shows the box checked and disabled: the host plays
    // his own side. The caller's presets "Caller" with the box free.
    PlayerDialog(bool host, QWidget *parent = nullptr);

    // A name the session can carry: not blank, no control characters.
    static bool IsPlayerName(const QString &name);

    QString Name() const { return _name; }
    bool SameSideAsHost() const { return _same_side; }

    void OnOK() override;

private:
    void UpdateOk();

    QLineEdit *_edit;
    QCheckBox *_check;
    QPushButton *_ok;
    bool _host;
    QString _name;
    bool _same_side;
};

// "IPAddressDialog": the host's address (edit 1001) as "host", "host:port" or "[v6 address]:port".
class IPAddressDialog : public CSmartDialog
{
public:
    static constexpr const char *TemplateName = "IPAddressDialog";
    static constexpr const char *Prompt = "Enter IP Address of Host:";
    static constexpr int AddressId = 1001;
    static constexpr int OkId = 1;
    static constexpr int CancelId = 2;
    static constexpr int MaxAddress = 255;

    explicit IPAddressDialog(QWidget *parent = nullptr);

    // The text names a host the session can look up, with or without a port.
    static bool IsHostAddress(const QString &text);

    QString Address() const { return _address; }

    void OnOK() override;

private:
    void UpdateOk();

    QLineEdit *_edit;
    QPushButton *_ok;
    QString _address;
};

// "KeyDialog": the network key (edit 101), its label (102) naming whose key it is.
class KeyDialog : public CSmartDialog
{
public:
    static constexpr const char *TemplateName = "KeyDialog";
    static constexpr int KeyId = 101;
    static constexpr int LabelId = 102;
    static constexpr int OkId = 1;
    static constexpr int CancelId = 2;
    static constexpr int MaxKey = 29;

    // Index -1: the shared key; 0 and 1: the Union's and the Rebels' key.
    KeyDialog(int index, QWidget *parent = nullptr);

    static QString LabelText(int index);

    QString Key() const { return _key; }

    void OnOK() override;

private:
    QLineEdit *_edit;
    QString _key;
};
