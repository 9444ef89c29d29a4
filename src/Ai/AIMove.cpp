#include "src/Ai/AIMove.h"

#include "common/addons/lib/Logging.h"

AIMove::AIMove()
    : _hook(nullptr)
    , _reinforcements_pending(true)
    , _objective_pending(true)
    , _box_pending(true)
    , _waypoint()
    , _follow_state(0)
    , _follow_hex()
    , _objective()
    , _in_position(false)
{
    XC_TRACE(TraceMain);
}

AIMove::~AIMove() = default;

void AIMove::ForgetOrderMarch()
{
    _waypoint = HexCoord();
    _follow_hex = HexCoord();
    _objective = HexCoord();
    _follow_state = 0;
    _in_position = false;
}

bool AIMove::New(const char *name, String &report, List<Arrival> &arrivals, List<int> &releases,
                 List<HexCoord> &hexes)
{
    ForgetOrderMarch();
    return AI::New(name, report, arrivals, releases, hexes);
}

String AIMove::NewPhase(List<HexCoord> &hexes, List<HexCoord> &rout_list, List<Arrival> &arrivals,
                        List<int> &releases)
{
    ForgetOrderMarch();
    return AI::NewPhase(hexes, rout_list, arrivals, releases);
}

bool AIMove::Read(std::istream &in, bool convert)
{
    _objective_pending = true;
    _box_pending = true;
    _reinforcements_pending = true;
    _in_position = false;
    if (!AI::Read(in, convert)) return false;
    HexCoord waypoint;
    HexCoord follow_hex;
    int follow_state = 0;
    if (!(in >> waypoint._x >> waypoint._y >> follow_hex._x >> follow_hex._y >> follow_state))
        return false;
    _waypoint = waypoint;
    _follow_hex = follow_hex;
    _follow_state = follow_state;
    return true;
}

bool AIMove::Write(std::ostream &out) const
{
    if (!AI::Write(out)) return false;
    out << _waypoint._x << ' ' << _waypoint._y << ' ' << _follow_hex._x << ' ' << _follow_hex._y
        << ' ' << _follow_state << '\n';
    return true;
}
