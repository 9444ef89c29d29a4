#pragma once
// A window message posted from any thread: the message number is the event's type and the two
// parameters ride along. Qt drops posted events of a receiver that is destroyed meanwhile.

#include <QEvent>

#include <cstdint>

class PostedMessage : public QEvent
{
public:
    PostedMessage(int message, std::intptr_t wparam, std::intptr_t lparam)
        : QEvent(static_cast<QEvent::Type>(message))
        , _wparam(wparam)
        , _lparam(lparam)
    {}

    int Message() const { return static_cast<int>(type()); }
    std::intptr_t WParam() const { return _wparam; }
    std::intptr_t LParam() const { return _lparam; }

private:
    std::intptr_t _wparam;
    std::intptr_t _lparam;
};
