#pragma once
// The engine layer that can take back the movement phase's changes to the map: a snapshot of each
// hex before the movement commands first change it, swapped back on undo, and the trail of the
// direction in which units last left each hex.

#include "src/Scenario/Count.h"

// One hex as it was before its first change since the last clear.
struct OldStuff
{
    int _x = -1;
    int _y = -1;
    HexStack _stack;
    int _owner = -1;
};

class Undo : public Count
{
public:
    Undo();
    ~Undo() override;

    [[nodiscard]] bool ReadModuleData() override;

    // The hex's snapshot; taken now unless the record already holds one for it.
    OldStuff &UndoSnapshot(int x, int y);
    // Snapshots both hexes, origin first, and marks the origin's trail towards the destination.
    void UndoMarkStep(int x1, int y1, int x2, int y2);
    // The trail mark alone, for moves that keep no snapshot; clearing then sweeps the whole grid.
    void MarkTrail(int x1, int y1, int x2, int y2);
    // Swaps every snapshot with the hex it was taken of: calling it twice restores the moves.
    void UndoMovement();
    void ClearUndo();
    void ResetUndo();
    // The snapshotted hexes in the order taken, then with the trail flag every marked hex.
    void UndoHexes(List<HexCoord> &hexes) const;

    // A trail grid for the map's present size and an empty record: after every new map.
    void AllocateTrail();

    // 0 for no trail, else 1 + the index of the direction units left the hex in.
    int Trail(int x, int y) const { return _trail[x][y]; }
    [[nodiscard]] bool HasUndo() const { return _undo.Count() > 0; }

private:
    void SetTrail(int x1, int y1, int x2, int y2);

    List<OldStuff> _undo;
    Grid<unsigned char> _trail;
    bool _trail_flag;
};
