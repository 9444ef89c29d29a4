#pragma once
// A crowded hex of a battle for the hex information panel's pictures and benchmark: the hex that
// holds the most counters, filled up with counters of its side from other hexes, some of them
// given states that show the panel's banners and colours.

#include "src/Ai/Control.h"

namespace panel_scene {

inline HexCoord FullestHex(const Control &engine)
{
    HexCoord best;
    int most = 0;
    for (int x = 0; x < engine.Width(); ++x) {
        for (int y = 0; y < engine.Height(); ++y) {
            const int n = engine._units[x][y].Count();
            if (n > most) {
                most = n;
                best = HexCoord(x, y);
            }
        }
    }
    return best;
}

// Brings counters of the hex's side from other hexes until it holds `wanted`, so that the boxes
// overflow the panel.
inline void Gather(Control &engine, HexCoord hex, int wanted)
{
    HexStack &crowd = engine._units[hex._x][hex._y];
    const int side = engine.HexSide(hex._x, hex._y);
    for (int x = 0; x < engine.Width(); ++x) {
        for (int y = 0; y < engine.Height(); ++y) {
            if (HexCoord(x, y) == hex) continue;
            HexStack &stack = engine._units[x][y];
            for (auto *node = stack.Head(); node != nullptr && crowd.Count() < wanted;) {
                auto *next = node->_next;
                if (node->_value._item != nullptr && node->_value._item->_side == side) {
                    crowd.Append(node->_value);
                    stack.Remove(node);
                }
                node = next;
            }
        }
    }
}

// States that show the panel's banners and colours.
inline void Dress(Control &engine, HexCoord hex)
{
    int n = 0;
    for (auto *node = engine._units[hex._x][hex._y].Head(); node != nullptr; node = node->_next) {
        Counter &counter = node->_value;
        if (counter.IsLeader()) continue;
        switch (n++) {
        case 0:
            counter._movement_used = 2;
            counter._fatigue = 350;
            counter.SetFlags(CounterLowAmmo);
            break;
        case 1:
            counter.SetFlags(CounterDisrupted | CounterIsolated);
            counter._strength = counter._strength * 3 / 4;
            break;
        case 2:
            counter.SetFlags(CounterBuildingWorks);
            counter._fatigue = 700;
            break;
        default:
            break;
        }
    }
}

// Starts the scenario with both sides played by hand, without fog of war.
inline bool Start(Control &engine, const char *scenario)
{
    String report;
    List<Arrival> arrivals;
    List<int> releases;
    List<HexCoord> hexes;
    const int modes[2] = {0, 0};
    const bool fogs[2] = {false, false};
    return engine.New(scenario, report, arrivals, releases, hexes, modes, fogs);
}

// The fullest hex, filled up to `wanted` counters and dressed.
inline HexCoord Crowd(Control &engine, int wanted)
{
    const HexCoord hex = FullestHex(engine);
    Gather(engine, hex, wanted);
    Dress(engine, hex);
    return hex;
}

} // namespace panel_scene
