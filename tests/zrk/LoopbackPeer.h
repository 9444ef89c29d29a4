#pragma once
// A player on another computer for the tests of network play: a session of its own on the
// loopback interface that hosts or joins, sends what the test tells it to and keeps every text it
// receives with its sender.

#include "common/dorq/lib/PeerDP.h"
#include "zrk/ModemM.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHostAddress>
#include <QObject>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class LoopbackPeer : public QObject
{
public:
    LoopbackPeer()
        : _session(this, XCPeerDP::GameApplicationId)
    {
        _session.SetLocalAddress(QHostAddress::LocalHost);
        _session.SetPort(0);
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
