#pragma once
// The streaming sound player: every sound gets a buffer of a few seconds that a refill thread of
// the player's own keeps topped up from its wave file; play ids, stop, and an end notification
// posted to the caller's window.

#include "common/dorq/lib/SoundDevice.h"
#include "common/dorq/lib/WaveFile.h"

#include <QWidget>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

// What a finished sound posts to a window (as a PostedMessage); the player owns it once handed to
// XCSoundDS::Play and posts it at most once.
struct SoundNotify
{
    QObject *_window = nullptr;
    int _message = 0;
    std::intptr_t _wparam = 0;
    std::intptr_t _lparam = 0;
};

// The message a sound's end is announced with by default.
constexpr int MM_MCINOTIFY = 0x3B9;

// How the player gets its output and its files and whether it refills on its own thread; the
// defaults are the system's output, the files by name and the thread; tests put in a null
// output, files of their own and call RefillAll themselves.
struct SoundPlayerSetup
{
    std::function<std::unique_ptr<SoundDevice>()> _open_device;
    bool _refill_thread = true;
    std::function<std::unique_ptr<RiffFile>(const char *file)> _open_file{};
};

class XCSoundDS : public QWidget
{
public:
    using Setup = SoundPlayerSetup;

    // The event a refill-thread failure is shown through on the window's thread.
    static constexpr int ErrorBoxMessage = 0x3BA;

    XCSoundDS(int buffer_seconds, int refill_seconds, QWidget *parent = nullptr, Setup setup = {});
    ~XCSoundDS() override;
    XCSoundDS(const XCSoundDS &) = delete;
    XCSoundDS &operator=(const XCSoundDS &) = delete;

    // Starts opening the output on another thread, so that the system's audio start (which may
    // have to start a session bus first) runs beside the window's making; OnCreate takes its
    // result. Without it, OnCreate opens the output itself.
    void BeginOpen();
    // The window's creation: opens the output (or waits until the thread BeginOpen started knows
    // whether there is one) and sets its format; failures are reported here. Without an output
    // every later Play returns 0. Returns 0.
    int OnCreate();
    bool SetFormat(int channels, int bits, int samples_per_sec);

    // Starts the wave file on the output of that block (music, which may start late, on the long
    // one); its play id, or 0 when it cannot be played.
    int Play(const char *file, std::unique_ptr<SoundNotify> notify, bool notify_at_end_of_data,
             OutputBlock block = OutputBlock::Short);
    // Stops the sound without posting its notification; false for an unknown id.
    bool Stop(int id);
    // Whether the sound is still in the player's list (an ended one stays until the next refill).
    bool IsPlaying(int id);
    // One refill step over every sound: the refill thread's work.
    void RefillAll();

    // The output; null when there is none.
    SoundDevice *Device() { return OpenedDevice(); }

protected:
    bool event(QEvent *event) override;

private:
    struct SoundStream;

    // The output, taken from BeginOpen's thread (waited for) when that has not been done yet,
    // its format then set as OnCreate would have.
    SoundDevice *OpenedDevice();
    // Keeps the output and has it tell the refill thread of every sound that plays to its end.
    void TakeDevice(std::unique_ptr<SoundDevice> device);
    bool FillBuffer(SoundStream &stream);
    void RefillLoop();
    void ReportError(const char *text);

    std::unique_ptr<SoundDevice> _ds;
    std::future<std::unique_ptr<SoundDevice>> _opening; // BeginOpen's, until first used
    std::future<bool> _opened;                          // BeginOpen's: whether there is an output
    bool _format_when_taken = false;                    // OnCreate's format, set on taking
    std::list<std::unique_ptr<SoundStream>> _streams;
    int _buffer_seconds;
    int _refill_seconds;
    int _next_id;
    std::mutex _stop_mutex;
    std::condition_variable _stop_event;
    bool _stop_signalled;
    bool _end_heard = false; // under _stop_mutex: a sound played to its end since the last step
    std::thread _thread;
    std::mutex _lock; // guards _streams and _next_id
    Setup _setup;
};
