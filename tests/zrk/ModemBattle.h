#pragma once
// The sample battle ("main.scn", both sides played by hand) in a temporary game folder, with the
// message boxes caught, and a view that records what the message applier asks the window to show.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "src/Ai/Control.h"
#include "src/Base/Direction.h"
#include "src/Base/Misc.h"
#include "tests/GameHome.h"
#include "zrk/ModemText.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The lines of a text, without their line ends.
inline std::vector<std::string> TextLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A line of the spotted section: "8 column row side value". Each computer keeps its own.
inline bool IsSpottedLine(const std::string &line)
{
    std::istringstream in(line);
    int code = 0;
    int values[4] = {};
    std::string rest;
    return (in >> code >> values[0] >> values[1] >> values[2] >> values[3]) && code == 8 &&
           !(in >> rest);
}

// Every call of the view as one line, e.g. "fire 1.2.3 10 4 12 5".
class RecordingView : public modem::View
{
public:
    void RefreshHex(HexCoord hex) override { Note("refresh", hex); }
    void RedrawHex(HexCoord hex) override { Note("redraw", hex); }
    void ShowActionHex(HexCoord hex) override { Note("show", hex); }
    void RedrawFireLine() override { _calls.emplace_back("fireline"); }
    void RedrawLine(HexCoord from, HexCoord to) override
    {
        _calls.push_back("line " + Hex(from) + ' ' + Hex(to));
    }
    void FireEffects(const Item *item, DirectionSet, HexCoord from, HexCoord to) override
    {
        _calls.push_back(std::string("fire ") + (item != nullptr ? item->_name.Text() : "none") +
                         ' ' + Hex(from) + ' ' + Hex(to));
    }
    void MeleeEffects(HexCoord hex) override { Note("melee", hex); }
    void ExplosionEffects(HexCoord hex) override { Note("explosion", hex); }
    void ObjectiveChanged(HexCoord hex) override { Note("objective", hex); }

    static std::string Hex(HexCoord hex)
    {
        return std::to_string(hex._x) + ' ' + std::to_string(hex._y);
    }

    std::vector<std::string> _calls;

private:
    void Note(const char *what, HexCoord hex)
    {
        _calls.push_back(std::string(what) + ' ' + Hex(hex));
    }
};

class ModemBattle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _home.Enter("modem-battle");
        SetMessageBoxHook([this](const char *text, const char *, int) {
            _boxes.emplace_back(text);
            return IDOK;
        });
        _read_error = false;
        _in_replay = false;
        _engine = std::make_unique<Control>();
        ASSERT_TRUE(Start(*_engine)) << Boxes();
    }

    void TearDown() override
    {
        _engine.reset();
        _isai[0] = false;
        _isai[1] = false;
        SetMessageBoxHook(nullptr);
        _home.Leave();
    }

public:
    // The sample battle as a new battle begins it, both sides played by people.
    static bool Start(Control &engine)
    {
        String report;
        List<Arrival> arrivals;
        List<int> releases;
        List<HexCoord> hexes;
        const int modes[2] = {0, 0};
        const bool fogs[2] = {false, false};
        return engine.New("main.scn", report, arrivals, releases, hexes, modes, fogs);
    }

protected:

    static std::string BattleText(const Control &engine)
    {
        std::ostringstream out;
        EXPECT_TRUE(engine.Write(out));
        return out.str();
    }

    // The first hex of the side holding units, scanning columns then rows.
    static HexCoord HexOfSide(const Control &engine, int side)
    {
        for (int x = 0; x < engine.Width(); ++x) {
            for (int y = 0; y < engine.Height(); ++y) {
                if (!engine._units[x][y].IsEmpty() && engine.HexSide(x, y) == side)
                    return HexCoord(x, y);
            }
        }
        return HexCoord();
    }

    // Moves the top unit of a hex into the first empty neighbour (turning from Up) that takes it:
    // the hex it went to, none when no neighbour did.
    static HexCoord MoveToFreeNeighbour(Control &engine, HexCoord from)
    {
        for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
            HexCoord n;
            if (!NeighbourHex(d, from._x, from._y, engine.Width(), engine.Height(), n) ||
                !engine._units[n._x][n._y].IsEmpty())
                continue;
            int positions[1] = {1};
            int count = 1;
            String captures;
            if (engine.MoveUnits(from._x, from._y, n._x, n._y, positions, count, captures)
                    .IsEmpty())
                return n;
        }
        return HexCoord();
    }

    // Ends the phase and begins the next, as the phase advance does: false when the phase would
    // not end; `changed` gets the hexes the new phase changed.
    [[nodiscard]] static bool AdvancePhase(Control &engine, List<HexCoord> &changed)
    {
        if (!engine.NextPhase()) return false;
        List<HexCoord> routs;
        List<Arrival> arrivals;
        List<int> releases;
        (void)engine.NewPhase(changed, routs, arrivals, releases);
        return true;
    }

    std::string Boxes() const
    {
        std::string all;
        for (const std::string &box : _boxes)
            all += box;
        return all;
    }

    GameHome _home;
    std::vector<std::string> _boxes;
    std::unique_ptr<Control> _engine;
};
