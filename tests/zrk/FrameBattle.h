#pragma once
// The battle the frame's tests open their windows on: the sample order of battle on an 8 x 8 map,
// with the shipped sample rules where a test needs them, and the program-wide values a window's
// start reads, back at their start values.

#include "common/addons/lib/Auxiliary.h"
#include "common/platform/CommandMap.h"
#include "common/platform/ControlId.h"
#include "common/platform/Profile.h"
#include "common/vulm/lib/SmartDialog.h"
#include "src/Ai/Control.h"
#include "src/Base/Misc.h"
#include "tests/src/Scenario/EngineWorld.h"
#include "zrk/Appl.h"
#include "zrk/ApplOptions.h"
#include "zrk/ModemControl.h"
#include "zrk/ModemM.h"
#include "zrk/Zrk.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

// What a window's creation and first paint read: no test mode, no start view, no pause, both
// sides played by people.
inline void ResetWindowStartValues()
{
    _first_paint = true;
    _command_report_allowed = true;
    _test_mode = false;
    _continuous_start = false;
    _show_started = false;
    _initial_view = -1;
    _in_pause = false;
    _isai[0] = false;
    _isai[1] = false;
}

// Windows that start as the program's do, but quietly: none of the start-up's own (intro, prompts,
// sound, music, save questions, a blinking current hex), no key held, no beep, and every dialog
// answered OK unless a test answers it otherwise.
inline void StartWindowsQuietly()
{
    ResetWindowStartValues();
    _first_paint = false;
    _game_ready = false;
    for (const char *key : {"intro", "prompt", "sound", "music", "ask", "save", "blink"})
        WriteProfileInt(OptionsSection, key, 0);
    SetKeyStateHook([] { return Qt::KeyboardModifiers(Qt::NoModifier); });
    SetBeepHook([] {});
    SetDialogHook(AnyDialog, [](QDialog &) { return IDOK; });
}

// The Player Dialog of a window that hosts or calls, answered with the name, on the host's side or
// the other.
inline void AnswerPlayerDialog(const char *name, bool same_side)
{
    SetDialogHook("PlayerDialog", [name, same_side](QDialog &dialog) {
        EXPECT_TRUE(SetControlText(&dialog, 101, QString::fromLatin1(name)));
        (void)SetControlCheck(&dialog, 102, same_side);
        return IDOK;
    });
}

// The window calls the host at this machine's port through its dialogs, as the player named: true
// once it is a caller.
inline bool CallThroughDialogs(MainWindow &window, const char *name, bool same_side, uint16_t port)
{
    AnswerPlayerDialog(name, same_side);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    SetDialogHook("IPAddressDialog", [address](QDialog &dialog) {
        EXPECT_TRUE(SetControlText(&dialog, 1001, QString::fromStdString(address)));
        return IDOK;
    });
    EXPECT_TRUE(window.Commands().Run(ModemMenu::CallerCommand));
    EXPECT_EQ(window.Mode(), ModeCaller);
    return window.Mode() == ModeCaller;
}

// The sample order of battle on an 8 x 8 map, the Union to move in turn 1 of 10.
inline void MakeFrameMap(Control &engine, const char *title)
{
    std::istringstream in(WorldOB);
    _read_error = false;
    EXPECT_TRUE(engine._ob.Read(in));
    engine.Resize(8, 8);
    engine.AllocateGrids();
    engine.AllocateTrail();
    engine.SetSide(0);
    engine.SetTurn(1);
    engine.SetLastTurn(10);
    engine._scenario_title = title;
}

// The shipped sample rules and four weapons, for tests that move or fire.
inline void ReadFrameRules(Control &engine)
{
    std::ifstream pdt("Data/harrow.pdt");
    ASSERT_TRUE(engine._pdata.Read(pdt));
    std::istringstream weapons("R 1 1.2 8 0.2 -1\nN 1 6 14 0.6 -1\nC 1 1.1 5 0.2 -1\n"
                               "M 1 1.2 4 0.3 -1\n$\n");
    ASSERT_TRUE(engine._pdata.WeaponRead(weapons));
}

// The multi-player layer's message log on a string buffer of the test.
inline std::stringstream &LogToBuffer(ModemMenu &window)
{
    auto log = std::make_unique<std::stringstream>();
    std::stringstream &buffer = *log;
    window.SetLog(std::move(log));
    return buffer;
}

// The operation code of each message of a log: each message ends with "|" and a line end.
inline std::string MessageCodes(const std::string &log)
{
    std::string codes;
    bool start = true;
    for (size_t i = 0; i < log.size(); ++i) {
        if (start) codes += log[i];
        start = log[i] == '\n' && i > 0 && log[i - 1] == '|';
    }
    return codes;
}
