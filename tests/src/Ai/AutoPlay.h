#pragma once
// Plays both sides as the computer opponent without a window, over the one engine object, in the
// order the user interface's computer-opponent turn runs: plan the side's orders, then one action
// at a time (a move step, a shot, a melee) until every activity of the phase is exhausted, reaction
// fire resolved after each action as the interface resolves it, then the phase advance. Used by the
// headless play test and by the turn benchmark; it holds no test assertions itself.

#include "common/addons/lib/Callbackk.h"
#include "common/addons/lib/CountingStreamBuffer.h"
#include "src/Ai/Control.h"
#include "src/Base/Direction.h"
#include "src/Base/Misc.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace auto_play {

// What the engine is asked for, numbered as the interface numbers its activities.
constexpr int ActivityMove = 0;
constexpr int ActivityFire = 1;
constexpr int ActivityMelee = 2;
constexpr int ActivityFireFirst = 4;
constexpr int ActivityNone = -1;

// The first activity of the phase: with play in phases one activity per phase; without, the turn
// opens with fire, or is the separate melee phase.
inline int FirstActivity(const Control &engine)
{
    const int phase = engine.CurrentPhase();
    if ((engine._options & OptionPlayInPhases) == 0) {
        if ((engine._options & OptionSeparateMelee) != 0 && phase == 3) return ActivityMelee;
        return ActivityFireFirst;
    }
    if (phase == 0) return ActivityMove;
    if (phase == 3) return ActivityMelee;
    return ActivityFire;
}

// Without play in phases a side's turn is fire, movement, fire, melee.
inline int NextActivity(const Control &engine, int activity)
{
    if ((engine._options & OptionPlayInPhases) != 0) return ActivityNone;
    switch (activity) {
    case ActivityFireFirst:
        return ActivityMove;
    case ActivityMove:
        return ActivityFire;
    case ActivityFire:
        return ActivityMelee;
    default:
        return ActivityNone;
    }
}

// How a whole battle is played: fog of war or not, whole turns or one phase at a time.
struct Variant
{
    const char *_name;
    bool _fog;
    bool _phases;
};

// A test name for a variant ("FogInPhases", "OpenWholeTurns"), from a test's parameter.
template <class ParamInfo>
std::string VariantName(const ParamInfo &info)
{
    return std::string(info.param._fog ? "Fog" : "Open") +
           (info.param._phases ? "InPhases" : "WholeTurns");
}

// One phase of one side as it was played.
struct PhaseRecord
{
    int _turn = 0;
    int _side = 0;
    int _phase = 0;
    int _plan_calls = 0; // PlanOrders calls, the last one answering false
    int _steps = 0;      // actions: move steps, shots, melees
    int _moves = 0;
    int _fires = 0;
    int _melees = 0;
    int _reaction_shots = 0;
    double _plan_ms = 0;
    double _steps_ms = 0;
    double _largest_step_ms = 0;
    // The same in the processor time of the playing thread, which a busy machine does not swell.
    double _plan_cpu_ms = 0;
    double _steps_cpu_ms = 0;
    double _largest_step_cpu_ms = 0;
    long _largest_step_solves = 0; // path searches of the step with the most
    // The step that took the longest: what it did, as the observer is told (its activity, then
    // the engine's report: the units and hexes), or the phase's last tick, which found nothing.
    std::string _largest_step_what;
    long _solves = 0;
    long _time_limit_hits = 0;
};

class Player
{
public:
    // Called after every action with a short description; answering false stops the play.
    using Observer = std::function<bool(const std::string &what)>;

    // Guards against a layer that never runs out of actions; reaching one is a failure.
    static constexpr int MaxPlanCalls = 10000;
    static constexpr int MaxReactionShots = 200;

    explicit Player(Control &engine)
        : _engine(engine)
        , _hook(this, &Player::ReactionFire)
    {
        _engine._hook = &_hook;
    }

    ~Player() { _engine._hook = nullptr; }
    Player(const Player &) = delete;
    Player &operator=(const Player &) = delete;

    // Starts the scenario with both sides Automatic, with or without fog of war.
    [[nodiscard]] bool Start(const char *scenario, bool fog0, bool fog1, String &report)
    {
        List<Arrival> arrivals;
        List<int> releases;
        List<HexCoord> hexes;
        const int modes[2] = {2, 2};
        const bool fogs[2] = {fog0, fog1};
        return _engine.New(scenario, report, arrivals, releases, hexes, modes, fogs);
    }

    // Plays the phase of the side to move to its end. False when the play was stopped (by the
    // observer or a guard, `_failure` then says why).
    [[nodiscard]] bool PlayPhase(PhaseRecord &record)
    {
        record = PhaseRecord();
        record._turn = static_cast<const Phase &>(_engine).Turn();
        record._side = _engine.CurrentSide();
        record._phase = _engine.CurrentPhase();
        _record = &record;
        const PathSolver::Tally before = _engine.Solver().Counts();
        const bool played = Plan(record) && Act(record);
        record._solves = _engine.Solver().Counts()._solves - before._solves;
        record._time_limit_hits =
            _engine.Solver().Counts()._time_limit_hits - before._time_limit_hits;
        _record = nullptr;
        return played;
    }

    // Ends the phase as the interface does: the holders of the objectives recorded at the end of
    // the second side's half turn, the clock moved on, the new phase started. False once the
    // battle is over.
    [[nodiscard]] bool Advance(String &report)
    {
        if (_engine.PhaseEndRecordsSides()) _engine.SetSides();
        if (!_engine.NextPhase()) return false;
        List<HexCoord> changed;
        List<HexCoord> routs;
        List<Arrival> arrivals;
        List<int> releases;
        report = _engine.NewPhase(changed, routs, arrivals, releases);
        return true;
    }

    Observer _after_step;
    // Steps after which a phase counts as runaway.
    int _max_steps_per_phase = 100000;
    std::string _failure;

private:
    using Clock = std::chrono::steady_clock;

    static double Ms(Clock::time_point from, Clock::time_point to)
    {
        return std::chrono::duration<double, std::milli>(to - from).count();
    }

    // Processor time of the calling thread, in milliseconds.
    static double CpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    }

    void CountStep(PhaseRecord &record, Clock::time_point t0, double cpu0, long solves,
                   const std::string &what) const
    {
        const double ms = Ms(t0, Clock::now());
        const double cpu = CpuMs() - cpu0;
        record._steps_ms += ms;
        if (ms > record._largest_step_ms) record._largest_step_what = what;
        record._largest_step_ms = std::max(record._largest_step_ms, ms);
        record._steps_cpu_ms += cpu;
        record._largest_step_cpu_ms = std::max(record._largest_step_cpu_ms, cpu);
        record._largest_step_solves =
            std::max(record._largest_step_solves, _engine.Solver().Counts()._solves - solves);
    }

    int FirstActivity() const { return auto_play::FirstActivity(_engine); }
    int NextActivity(int activity) const { return auto_play::NextActivity(_engine, activity); }

    // Planning runs until the queue is empty; an order handed out for the player (none under
    // Automatic) is placed unchanged.
    bool Plan(PhaseRecord &record)
    {
        const Clock::time_point t0 = Clock::now();
        const double cpu0 = CpuMs();
        for (;;) {
            Order order;
            List<Order> list;
            ++record._plan_calls;
            if (!_engine.PlanOrders(order, list)) break;
            if (record._plan_calls >= MaxPlanCalls) {
                _failure = "planning never ends";
                return false;
            }
            _engine.PlaceOrders(order, list);
        }
        record._plan_ms = Ms(t0, Clock::now());
        record._plan_cpu_ms = CpuMs() - cpu0;
        return true;
    }

    // Reaction fire at a hex, shot after shot, as long as the engine finds another.
    void ResolveAt(HexCoord hex)
    {
        if (!_engine.IsOnMap(hex._x, hex._y)) return;
        if (_engine.TripWire(hex._x, hex._y)) ReactionFire();
    }

    // The shot the engine holds pending, then every further shot at the same target.
    void ReactionFire()
    {
        for (int shot = 0; _engine.HasTripFire(); ++shot) {
            if (shot >= MaxReactionShots) {
                _failure = "reaction fire never ends";
                return;
            }
            const HexCoord target = _engine._to;
            String ammo;
            (void)_engine.ResolveTripFire(ammo);
            if (_record != nullptr) ++_record->_reaction_shots;
            if (!_engine.IsOnMap(target._x, target._y) || !_engine.TripWire(target._x, target._y))
                break;
        }
    }

    // One move step; under fog of war a step out of the opponent's sight keeps no undo record.
    String CheckMove()
    {
        String text;
        List<HexCoord> hexes;
        (void)_engine.MoveAI(text, hexes);
        if (hexes.Head() != nullptr) {
            const HexCoord first = hexes.Head()->_value;
            const auto *tail = hexes.Head();
            while (tail->_next != nullptr)
                tail = tail->_next;
            const HexCoord last = tail->_value;
            if (!_engine.CanShowHex(first._x, first._y) || !_engine.CanShowHex(last._x, last._y))
                _engine.ClearUndo();
        }
        if (_engine.HasTripFire()) ReactionFire();
        return text;
    }

    bool Act(PhaseRecord &record)
    {
        int activity = FirstActivity();
        HexCoord action(-1, -1);
        for (;;) {
            const Clock::time_point t0 = Clock::now();
            const double cpu0 = CpuMs();
            const long solves = _engine.Solver().Counts()._solves;
            String text;
            HexCoord target(-1, -1);
            int unit = 0;
            for (;;) {
                switch (activity) {
                case ActivityMove:
                    text = CheckMove();
                    break;
                case ActivityFire:
                case ActivityFireFirst:
                    (void)_engine.FireAI(text, action, target, unit, activity == ActivityFireFirst);
                    break;
                case ActivityMelee:
                    (void)_engine.MeleeAI(text, action);
                    break;
                default:
                    break;
                }
                if (!text.IsEmpty()) break;
                activity = NextActivity(activity);
                if (activity == ActivityNone) break;
            }
            if (text.IsEmpty()) {
                // The last tick, which finds nothing left, is a step of the interface too.
                CountStep(record, t0, cpu0, solves, "the phase's last tick");
                return true;
            }
            std::string what;
            if (activity == ActivityMove) {
                ++record._moves;
                what = "move: ";
            } else if (activity == ActivityMelee) {
                // Reaction fire at the attackers committed around the defending hex, then the
                // melee itself.
                for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
                    HexCoord n;
                    if (_engine.Neighbour(d, action._x, action._y, n) &&
                        _engine.HasCommittedAttacker(n._x, n._y))
                        ResolveAt(n);
                }
                String report;
                (void)_engine.MeleeOk(report, action);
                ++record._melees;
                what = "melee: ";
            } else {
                String report;
                String detail;
                (void)_engine.FireOk(report, action, target, detail);
                // The firing hex may draw reaction fire.
                ResolveAt(action);
                ++record._fires;
                what = "fire: ";
            }
            what += text.Str();
            CountStep(record, t0, cpu0, solves, what);
            ++record._steps;
            if (!_failure.empty()) return false;
            if (_after_step && !_after_step(what)) {
                if (_failure.empty()) _failure = "stopped after " + what;
                return false;
            }
            if (record._steps >= _max_steps_per_phase) {
                _failure = "runaway phase: " + std::to_string(record._steps) + " steps";
                return false;
            }
        }
    }

    Control &_engine;
    ClassCallbackk<Player> _hook;
    PhaseRecord *_record = nullptr;
};

// Saves the battle, reads the save into a fresh engine as a saved battle is opened, and saves that
// again: whatever the program saves must read back and write the very same text (the clock, the
// scripts and the computer opponent's orders included). False, with the reason, when it does not.
[[nodiscard]] inline bool SaveReadsBack(const Control &engine, std::string &why)
{
    std::ostringstream first;
    if (!engine.Write(first)) {
        why = "the battle could not be written";
        return false;
    }
    auto again = std::make_unique<Control>();
    std::istringstream stream(first.str());
    CountingStreamBuffer counted(stream.rdbuf());
    std::istream in(&counted);
    _read_error = false;
    if (!again->Read(in, true)) {
        why = "the saved battle does not read back: data error at line " +
              std::to_string(counted.ReportLine());
        return false;
    }
    std::ostringstream second;
    if (!again->Write(second)) {
        why = "the battle read back could not be written";
        return false;
    }
    if (second.str() == first.str()) return true;
    // Name the first line that differs; the whole files would drown the report.
    std::istringstream a(first.str());
    std::istringstream b(second.str());
    std::string la;
    std::string lb;
    int line = 1;
    while (std::getline(a, la) && std::getline(b, lb) && la == lb)
        ++line;
    why = "the battle read back writes differently at line " + std::to_string(line) +
          ":\n  written: " + la + "\n  again:   " + lb;
    return false;
}

} // namespace auto_play
