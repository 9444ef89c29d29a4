#pragma once
// What happened in a battle played by the headless player, per side: moves, shots, melees, routs,
// men and guns lost, and the objectives taken from the other side, with the victory score at the
// start and now. A test reads it to see that a battle was fought, and prints it, so that a failure
// says what was missing. It holds no test assertions itself.

#include "src/Ai/Control.h"
#include "src/Scenario/Scenario.h"
#include "tests/src/Ai/AutoPlay.h"

#include <array>
#include <map>
#include <ostream>
#include <set>
#include <utility>

namespace auto_play {

class BattleTally
{
public:
    using Pair = std::array<long, 2>;

    // Takes the battle as it starts: the objectives' first owners, the routed counters, the score.
    void Start(const Control &engine)
    {
        *this = BattleTally();
        _first_side = SideIndex(engine._pdata._first_side);
        _start_score = VictoryScore(engine, engine._pdata._first_side);
        _levels = engine._victory_levels;
        const int width = engine.Width();
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < engine.Height(); ++y) {
                const Objective &objective = engine._objectives[x][y];
                if (objective.IsObjective() && !objective.IsExit())
                    _first_owner[{x, y}] = objective._owner;
            }
        }
        _routed = Routed(engine);
        Look(engine);
    }

    // After every action: new routs and objectives changing hands.
    void Step(const Control &engine)
    {
        const std::set<const Item *> routed = Routed(engine);
        for (const Item *item : routed) {
            if (_routed.count(item) == 0) ++_routs[static_cast<size_t>(SideIndex(item->_side))];
        }
        _routed = routed;
        Look(engine);
    }

    // A phase played: its actions by kind; reaction fire is the other side's.
    void Phase(const PhaseRecord &record)
    {
        const size_t side = static_cast<size_t>(SideIndex(record._side));
        _moves[side] += record._moves;
        _shots[side] += record._fires;
        _shots[1 - side] += record._reaction_shots;
        _melees[side] += record._melees;
        ++_phases;
    }

    // The battle as it stands: losses and score.
    void End(const Control &engine)
    {
        const LossSummaryResult losses = engine.LossSummary();
        for (size_t s = 0; s < 2; ++s) {
            _men_lost[s] = losses._infantry_lost[s] + losses._cavalry_lost[s];
            _guns_lost[s] = losses._guns_lost[s];
        }
        _held = Pair{};
        for (const auto &[hex, owner] : _first_owner) {
            const int now = engine._objectives[hex.first][hex.second]._owner;
            if (now != owner && (now == 0 || now == 1)) ++_held[static_cast<size_t>(now)];
        }
        _end_score = VictoryScore(engine, engine._pdata._first_side);
        _turn = static_cast<const ::Phase &>(engine).Turn();
    }

    // Objectives the side took that the other side held at the start.
    long Taken(int side) const { return _taken[static_cast<size_t>(SideIndex(side))]; }

    void Print(std::ostream &out) const
    {
        static const char *const names[] = {"Union", "Confederate"};
        out << "turn " << _turn << ", " << _phases << " phases; score " << _start_score << " at the start, "
            << _end_score << " now (levels " << _levels[0] << ' ' << _levels[1] << ' ' << _levels[2]
            << ' ' << _levels[3] << ": " << VictoryLevelName(VictoryLevel(_end_score, _levels))
            << " for the " << names[_first_side] << ")\n";
        for (size_t s = 0; s < 2; ++s) {
            out << "  " << names[s] << ": moves " << _moves[s] << ", shots " << _shots[s]
                << ", melees " << _melees[s] << ", routs " << _routs[s] << ", men lost "
                << _men_lost[s] << ", guns lost " << _guns_lost[s] << ", objectives taken "
                << _taken[s] << " (held now " << _held[s] << ")\n";
        }
    }

    Pair _moves{};
    Pair _shots{};
    Pair _melees{};
    Pair _routs{};
    Pair _men_lost{};
    Pair _guns_lost{};
    Pair _taken{};
    Pair _held{};
    int _phases = 0;
    int _turn = 0;
    int _first_side = 0;
    int _start_score = 0;
    int _end_score = 0;
    std::array<int, 4> _levels{};

private:
    static int SideIndex(int side) { return side == 1 ? 1 : 0; }

    static std::set<const Item *> Routed(const Control &engine)
    {
        std::set<const Item *> routed;
        for (int x = 0; x < engine.Width(); ++x)
            for (int y = 0; y < engine.Height(); ++y)
                for (const auto *node = engine._units[x][y].Head(); node != nullptr;
                     node = node->_next)
                    if (node->_value.IsRouted() && node->_value._item != nullptr)
                        routed.insert(node->_value._item);
        return routed;
    }

    // An objective counts once for the side that first takes it from its first owner.
    void Look(const Control &engine)
    {
        for (const auto &[hex, owner] : _first_owner) {
            const int now = engine._objectives[hex.first][hex.second]._owner;
            if (now == owner || (now != 0 && now != 1) || !_counted.insert(hex).second) continue;
            ++_taken[static_cast<size_t>(now)];
        }
    }

    std::map<std::pair<int, int>, int> _first_owner;
    std::set<std::pair<int, int>> _counted;
    std::set<const Item *> _routed;
};

} // namespace auto_play
