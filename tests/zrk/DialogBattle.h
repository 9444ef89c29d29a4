#pragma once
// The sample battle "Harrow Creek" on the program's engine, in a copy of the game folder holding
// the probe art, for the tests of the reinforcement, status and phase dialogs; every modal
// dialog and message box is answered by script.

#include "common/addons/lib/Callbackk.h"
#include "common/addons/lib/Logging.h"
#include "common/vulm/lib/SmartDialog.h"
#include "src/Ai/Control.h"
#include "tests/GameHome.h"
#include "tests/common/platform/TestApplication.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Counts the calls of a callback.
struct CallCount
{
    void Call() { ++_calls; }
    int _calls = 0;
};

class DialogBattle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        _home.Enter("dialog-battle", HomeArt::Probe);
        SetMessageBoxHook([this](const char *text, const char *, int) {
            _boxes.emplace_back(text);
            return IDOK;
        });
        _engine = std::make_unique<Control>();
        String report;
        List<Arrival> arrivals;
        List<int> releases;
        List<HexCoord> hexes;
        const int modes[2] = {0, 0};
        const bool fogs[2] = {false, false};
        ASSERT_TRUE(_engine->New("main.scn", report, arrivals, releases, hexes, modes, fogs));
    }

    void TearDown() override
    {
        ClearDialogHooks();
        _engine.reset();
        _isai[0] = false;
        _isai[1] = false;
        SetMessageBoxHook(nullptr);
        _home.Leave();
    }

    // The lines of a list, as text.
    static std::vector<std::string> Lines(const QListWidget *list)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < list->count(); ++i)
            lines.push_back(list->item(i)->text().toStdString());
        return lines;
    }

    static void Key(QWidget *to, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &release);
    }

    // The widget that has the keyboard focus inside the dialog (the focus proxy's target).
    static QWidget *Focused(QDialog &dialog)
    {
        QWidget *focus = dialog.focusWidget();
        return focus != nullptr ? focus : &dialog;
    }

    GameHome _home;
    std::vector<std::string> _boxes;
    std::unique_ptr<Control> _engine;
    CallCount _count;
    ClassCallbackk<CallCount> _callback{&_count, &CallCount::Call};
};
