#pragma once
// The film player behind the intro video's dialog. It lives in a module of its own
// ("libzrkvideo.so", common/vulm/video), loaded when a film first plays: the media libraries it
// stands on, with their sound and codec libraries (some forty), are then not loaded and
// relocated at every start of the program, where they would delay the window.

#include <QSize>

#include <functional>
#include <memory>

class QMediaPlayer;
class QString;
class QVideoWidget;
class QWidget;

class VideoPlayback
{
public:
    // What the film tells the dialog, each queued to the dialog's thread after the player's
    // own report (the player reports from inside its locks, where asking it back would
    // deadlock).
    struct Reports
    {
        std::function<void()> _size_known; // the film's size is known or has changed
        std::function<void()> _ended;      // played to its end
        std::function<void()> _failed;     // cannot be played
    };

    virtual ~VideoPlayback() = default;

    // The video window, a child of the dialog; the player.
    virtual QVideoWidget *Window() const = 0;
    virtual QMediaPlayer *Player() const = 0;
    // The film's picture size as the video window has it, else as the file says; empty while
    // neither knows.
    virtual QSize FilmSize() const = 0;
    // The video window fills the dialog of that size.
    virtual void FitWindow(QSize size) = 0;
    // Whether the film's sound goes to an audio output (none without an audio device).
    virtual bool HasSoundOutput() const = 0;
};

// The entry the module exports, by this name: a player of the file whose video window is a child
// of dialog, started.
using StartVideoPlaybackFunction = VideoPlayback *(*)(QWidget *dialog, const QString &file,
                                                      const VideoPlayback::Reports &reports);
inline constexpr const char *StartVideoPlaybackName = "XcStartVideoPlayback";
