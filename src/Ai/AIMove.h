#pragma once
// The computer opponent's movement phase: one action per step, driven by the side's orders.

#include "src/Ai/AIFire.h"

#include <istream>
#include <ostream>

class Callbackk;

class AIMove : public AIFire
{
public:
    AIMove();
    ~AIMove() override;

    // ---- lifecycle and the battle file
    // Forget the current order's march, then the lower layers' start.
    [[nodiscard]] bool New(const char *name, String &report, List<Arrival> &arrivals,
                           List<int> &releases, List<HexCoord> &hexes);
    String NewPhase(List<HexCoord> &hexes, List<HexCoord> &rout_list, List<Arrival> &arrivals,
                    List<int> &releases);
    [[nodiscard]] bool Read(std::istream &in, bool convert);
    [[nodiscard]] bool Write(std::ostream &out) const;

    // ---- facing, path movers and march groups

    // ---- unit actions and the step

    // Reaction fire shown by the user interface; not owned.
    Callbackk *_hook;

protected:
    void ForgetOrderMarch();

    String _report;
    bool _reinforcements_pending;
    bool _objective_pending;
    bool _box_pending;
    HexCoord _waypoint;
    int _follow_state;
    HexCoord _follow_hex;
    HexCoord _objective;
    bool _in_position;
};
