/*
 * Records map hexes as they stood before units moved, so that a movement phase can be taken back.
 * A step has to be recorded before the units move, as a snapshot copies the hex as it stands at
 * that moment. The trail grid is rebuilt around every map load because its size follows the map's.
 */
#include "src/Scenario/Undo.h"

#include "common/addons/lib/Logging.h"

Undo::Undo()
    : _trail_flag(false)
{
    XC_TRACE(TraceLevel);
    AllocateTrail();
}

Undo::~Undo()
{
    XC_TRACE(TraceLevel);
    _trail.Free();
    _undo.Clear();
}

bool Undo::ReadModuleData()
{
    XC_TRACE(TraceMain);
    // The old grid goes before the base read, which can change the map's size. Allocation follows
    // on failure too, so the trail fits whatever map is left.
    _trail.Free();
    const bool result = Count::ReadModuleData();
    AllocateTrail();
    return result;
}

void Undo::AllocateTrail()
{
    _trail.Allocate(_width, _height, 0);
    ResetUndo();
}

OldStuff &Undo::UndoSnapshot(int x, int y)
{
    for (auto *node = _undo.Head(); node != nullptr; node = node->_next) {
        // The first snapshot wins: a hex crossed twice still goes back to its state before the
        // first crossing.
        if (node->_value._x == x && node->_value._y == y) return node->_value;
    }
    OldStuff snapshot;
    snapshot._x = x;
    snapshot._y = y;
    snapshot._stack = _units[x][y];
    snapshot._owner = _objectives[x][y]._owner;
    return _undo.Append(snapshot)->_value;
}

void Undo::SetTrail(int x1, int y1, int x2, int y2)
{
    DirectionSet d;
    d.FromNeighbour(x1, y1, x2, y2);
    // A direction with index 2 is stored as 3, which keeps 0 free for no trail.
    const int index = DirectionIndex(d);
    // Hexes that are not neighbours leave no trail rather than a false one.
    _trail[x1][y1] = index < DirectionIndex(DirectionSet(DirectionNone))
                         ? static_cast<unsigned char>(1 + index)
                         : 0;
}

void Undo::UndoMarkStep(int x1, int y1, int x2, int y2)
{
    XC_TRACE(TraceFrequent);
    UndoSnapshot(x1, y1);
    UndoSnapshot(x2, y2);
    SetTrail(x1, y1, x2, y2);
}

void Undo::MarkTrail(int x1, int y1, int x2, int y2)
{
    SetTrail(x1, y1, x2, y2);
    _trail_flag = true;
}

void Undo::UndoMovement()
{
    XC_TRACE(TraceLevel);
    for (auto *node = _undo.Head(); node != nullptr; node = node->_next) {
        OldStuff &snapshot = node->_value;
        ExchangeHexState(snapshot._x, snapshot._y, snapshot._stack, snapshot._owner);
    }
}

void Undo::ClearUndo()
{
    XC_TRACE(TraceLevel);
    // The marks are wiped while the record still lists their hexes.
    for (const auto *node = _undo.Head(); node != nullptr; node = node->_next)
        _trail[node->_value._x][node->_value._y] = 0;
    _undo.Clear();
    if (_trail_flag) ResetUndo();
}

void Undo::ResetUndo()
{
    _trail.Fill(0);
    _trail_flag = false;
    _undo.Clear();
}

void Undo::UndoHexes(List<HexCoord> &hexes) const
{
    hexes.Clear();
    for (const auto *node = _undo.Head(); node != nullptr; node = node->_next)
        hexes.Append(HexCoord(node->_value._x, node->_value._y));
    if (!_trail_flag) return;
    for (int x = 0; x < _width; ++x) {
        for (int y = 0; y < _height; ++y) {
            // With the flag set, a hex both snapshotted and marked is listed twice.
            if (_trail[x][y] != 0) hexes.Append(HexCoord(x, y));
        }
    }
}
