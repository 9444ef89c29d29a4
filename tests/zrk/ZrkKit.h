#pragma once
// What the frame's tests share: a home of their own (logs, and the probe art when asked), a
// profile file of their own emptied before each test, and the settings registry emptied after.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"
#include "common/platform/Profile.h"
#include "common/vulm/lib/Scroller.h"
#include "common/vulm/lib/SmartDialog.h"
#include "src/Units/Units.h"
#include "tests/GameHome.h"
#include "tests/common/platform/TestApplication.h"
#include "tests/common/platform/TestEvents.h"
#include "zrk/Appl.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

// The frame opens the sound device: every test of the program, the application's start-up
// included, uses the null audio driver whatever the machine has (a test's environment list may
// not reach the process whole).
inline const bool NullAudioDriver = [] {
    return ::setenv("SDL_AUDIODRIVER", "dummy", 1) == 0;
}();

// Every program-wide value of the frame and its settings, back at its start value.
inline void ResetFrameValues()
{
    OptionRegistry.Clear();
    _toolbar_type = 4;
    _toolbar_category = 0;
    _remembered_toolbar_type = 4;
    _toolbar_button_width = 0;
    _toolbar_button_height = 0;
    _toolbar_height = 0;
    _full_screen_map = false;
    _panel_left_margin = 0;
    _panel_right_margin = 0;
    _panel_top_margin = 0;
    _panel_bottom_margin = 0;
    _scrolling_type = 0;
    _backup_saves = true;
    _confirm_speed_changes = false;
    Global_Delay = 1024;
    Global_IsAI = 1024;
    Global_Delay_In_Replay = 1024;
    _edge_left_margin = 0;
    _edge_top_margin = 0;
}

class FrameTest : public ::testing::Test
{
protected:
    explicit FrameTest(HomeArt art = HomeArt::None)
        : _art(art)
    {}

    void SetUp() override
    {
        _home.Enter("frame", _art);
        QFile::remove(ProfilePath());
        ResetFrameValues();
        SetMessageBoxHook([this](const char *text, const char *, int) {
            _boxes += text;
            _boxes += '\n';
            return IDOK;
        });
    }

    void TearDown() override
    {
        ClearDialogHooks();
        SetMessageBoxHook(nullptr);
        ResetFrameValues();
        QFile::remove(ProfilePath());
        _home.Leave();
    }

    // The settings with the program's own handlers and then, as the frame adds its own, those
    // the test adds.
    void Initialize(const std::function<void(OptionHandlers &)> &add = {})
    {
        OptionHandlers handlers;
        AddProgramOptionHandlers(handlers, _engine);
        if (add) add(handlers);
        InitializeOptions(handlers, _engine);
    }

    // A fresh start from a profile holding only that value.
    void StartWith(const char *key, int value)
    {
        QFile::remove(ProfilePath());
        OptionRegistry.Clear();
        WriteOption(key, value);
        Initialize();
    }

    static void WriteOption(const char *key, int value)
    {
        WriteProfileInt(OptionsSection, key, value);
    }
    static int SavedOption(const char *key, int missing = -12345)
    {
        return GetProfileInt(OptionsSection, key, missing);
    }

    static std::string ErrorLog()
    {
        std::ifstream in(RealPath(ErrorLogPath));
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    QApplication &_app = TestApplication();
    HomeArt _art;
    GameHome _home;
    Units _engine;
    std::string _boxes;
};
