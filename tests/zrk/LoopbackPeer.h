#pragma once
// Network play on the loopback interface for the tests: the window's sessions kept there, and a
// player on another computer with a session of its own that hosts or joins, sends what the test
// tells it to and keeps every text it receives with its sender.

#include "common/dorq/lib/PeerDP.h"
#include "zrk/ModemM.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHostAddress>
#include <QObject>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The session on the loopback interface, at the port given or else at one the system picks, so
// that tests running side by side never meet.
inline void KeepOnLoopback(XCPeerDP &session, uint16_t port = 0)
{
    session.SetLocalAddress(QHostAddress::LocalHost);
    session.SetPort(port);
}

// A layer of the window with its sessions on the loopback interface, taking any battle it is
// given without the start-up checks of a whole program.
template <class Layer>
class LoopbackLayer : public Layer
{
public:
    using Layer::Layer;

    void ConfigureSession(XCPeerDP &session) override { KeepOnLoopback(session); }
    bool CheckStartup() override { return true; }
};

class LoopbackPeer : public QObject
{
public:
    LoopbackPeer()
        : _session(this, XCPeerDP::GameApplicationId)
    {
        KeepOnLoopback(_session);
    }
    ~LoopbackPeer() override { _session.Close(); }

    bool Host(const char *name)
    {
        return _session.Initialize() && _session.CreateDeviceAddress() &&
               _session.SetPlayerName(name) && _session.Host(ModemMenu::SessionTitle);
    }

    bool Join(const char *name, uint16_t port)
    {
        const std::string address = "127.0.0.1:" + std::to_string(port);
        return _session.Initialize() && _session.CreateDeviceAddress() &&
               _session.SetPlayerName(name) && _session.EnumHosts(address.c_str()) &&
               _session.Connect(nullptr, 0);
    }

    unsigned Id() const { return _session.OwnId(); }
    uint16_t Port() const { return _session.ListenPort(); }
    void Send(const std::string &text) { (void)_session.SendTo(0, text.c_str()); }

    // The texts received that begin with the code, in order.
    std::vector<std::string> With(char code) const
    {
        std::vector<std::string> found;
        for (const auto &[sender, text] : _texts)
            if (!text.empty() && text.front() == code) found.push_back(text);
        return found;
    }
    // A text received, whole.
    bool Has(const std::string &text) const
    {
        return std::any_of(_texts.begin(), _texts.end(),
                           [&](const auto &entry) { return entry.second == text; });
    }

    bool event(QEvent *event) override
    {
        switch (static_cast<int>(event->type())) {
        case XCPeerDP::TextReceived: {
            const std::unique_ptr<char[]> text = _session.PopReceived();
            if (text != nullptr) _texts.emplace_back(_session.LastSenderId(), text.get());
            return true;
        }
        case XCPeerDP::PlayerJoined:
        case XCPeerDP::PlayerLeft: {
            const std::unique_ptr<char[]> name = _session.PopPlayerName();
            (void)_session.PopPlayerId();
            return true;
        }
        default:
            return QObject::event(event);
        }
    }

    XCPeerDP _session;
    std::vector<std::pair<unsigned, std::string>> _texts;
};
