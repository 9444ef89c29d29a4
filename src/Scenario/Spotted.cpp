#include "src/Scenario/Spotted.h"

#include "src/Base/Side.h"

#include <algorithm>

namespace {

int KindOf(const Counter &counter)
{
    return counter._item == nullptr ? -1 : counter._item->Type();
}

// Keeps the blocking hex of the last reported check across checks made without report.
class KeepBlockedAt
{
public:
    explicit KeepBlockedAt(HexCoord &blocked_at)
        : _blocked_at(blocked_at)
        , _saved(blocked_at)
    {}
    ~KeepBlockedAt() { _blocked_at = _saved; }
    KeepBlockedAt(const KeepBlockedAt &) = delete;
    KeepBlockedAt &operator=(const KeepBlockedAt &) = delete;

private:
    HexCoord &_blocked_at;
    HexCoord _saved;
};

// The hexes within r columns and rows of a hex, clipped to the map: the square a spotting look
// searches before it measures hex distances.
struct Square
{
    int _min_x = 0;
    int _max_x = 0;
    int _min_y = 0;
    int _max_y = 0;
};

Square SquareAround(const Map &map, int x, int y, int r)
{
    Square square;
    map.ClampRange(x, y, r, square._min_x, square._max_x, square._min_y, square._max_y);
    return square;
}

} // namespace

Spotted::Spotted() = default;

Spotted::~Spotted() = default;

void Spotted::AllocateSpotting()
{
    for (Grid<int> &grid : _prev_spotted)
        grid.Allocate(Width(), Height(), 0);
    _spotted_changed.Allocate(Width(), Height(), 0);
}

void Spotted::EnsureGrids()
{
    if (_spotted_changed.Size() != static_cast<size_t>(Width()) * Height()) AllocateSpotting();
}

bool Spotted::ReadModuleData()
{
    for (Grid<int> &grid : _prev_spotted)
        grid.Free();
    _spotted_changed.Free();
    const bool read = Sight::ReadModuleData();
    AllocateSpotting();
    return read;
}

bool Spotted::HexHasSpottingUnit(int x, int y, bool weak) const
{
    for (const auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
        const Counter &c = node->_value;
        const bool wagon = KindOf(c) == ItemSupply;
        if (weak) {
            if (wagon || c.IsRouted()) return true;
        } else if (!wagon && !c.IsRouted() && !c.IsUncrewed() && !c.Has(CounterSpiked)) {
            return true;
        }
    }
    return false;
}

bool Spotted::HoldsLiveUnits(int x, int y) const
{
    return !_units[x][y].IsEmpty() && !HexHasNoLiveUnits(x, y);
}

bool Spotted::HasWorksOrBridge(int x, int y) const
{
    const DirectionSet works = Breastworks(x, y);
    const bool breastworks = works.Value() != 0 && works != DirectionSet(DirectionNone);
    return breastworks || TestHexFlags(x, y, HexAbatis | HexTrench) || HasBridge(x, y);
}

void Spotted::SetReleasePending(int x, int y)
{
    for (auto *node = _units[x][y].Head(); node != nullptr; node = node->_next)
        if (node->_value.Has(CounterFixed)) node->_value.SetFlags(CounterReleasePending);
}

void Spotted::SpotFromHex(int x, int y, int side, int range)
{
    if (!IsOnMap(x, y) || (side != 0 && side != 1)) return;
    EnsureGrids();
    KeepBlockedAt keep(_blocked_at);
    const bool pass = _spotting_pass;
    _spotting_pass = true;
    const int enemy = OtherSide(side);
    const bool spotter = HexHasSpottingUnit(x, y, false);
    const int r = std::min(MaxVisibility(), range);
    const Square square = SquareAround(*this, x, y, r);
    for (int hx = square._min_x; hx <= square._max_x; ++hx)
        for (int hy = square._min_y; hy <= square._max_y; ++hy) {
            const int d = HexDistance(x, y, hx, hy);
            if (d > r || HexSide(hx, hy) != enemy) continue;
            int &value = _spotted[side][hx][hy];
            if (value == Seen || !CheckLineOfSight(x, y, hx, hy, false)) continue;
            if (d <= CloseRange) {
                if (spotter)
                    value = Seen;
                else if (value == Unseen)
                    value = Contact;
            } else if (spotter && value == Unseen) {
                value = Contact;
            }
        }
    _spotting_pass = pass;
}

int Spotted::NearestSeenUnitDistance(int x, int y, int side, int range) const
{
    if (!IsOnMap(x, y)) return 0;
    KeepBlockedAt keep(_blocked_at);
    const int r = std::min(MaxVisibility(), range);
    int best = 0;
    const Square square = SquareAround(*this, x, y, r);
    for (int hx = square._min_x; hx <= square._max_x; ++hx)
        for (int hy = square._min_y; hy <= square._max_y; ++hy) {
            const int d = HexDistance(x, y, hx, hy);
            if (d > r || (best != 0 && d >= best)) continue;
            if (HexSide(hx, hy) != side || !IsHexVisible(hx, hy)) continue;
            bool effective = false;
            for (const auto *node = _units[hx][hy].Head(); node != nullptr && !effective;
                 node = node->_next) {
                const Counter &c = node->_value;
                effective = !c.IsLeader() && KindOf(c) != ItemSupply && !c.IsRouted() &&
                            !c.IsUncrewed() && !c.Has(CounterSpiked);
            }
            if (effective && CheckLineOfSight(x, y, hx, hy, false)) best = d;
        }
    return best;
}

std::vector<Spotted::HeldHex> Spotted::HeldHexes() const
{
    std::vector<HeldHex> held;
    for (int x = 0; x < Width(); ++x)
        for (int y = 0; y < Height(); ++y)
            if (!_units[x][y].IsEmpty())
                held.push_back(HeldHex{x, y, HexSide(x, y), HoldsLiveUnits(x, y),
                                       HexHasSpottingUnit(x, y, false),
                                       HexHasSpottingUnit(x, y, true)});
    return held;
}

std::vector<Spotted::HeldHex>::const_iterator
Spotted::FirstInColumn(const std::vector<HeldHex> &held, int x)
{
    return std::lower_bound(held.begin(), held.end(), x,
                            [](const HeldHex &hex, int column) { return hex._x < column; });
}

// The hexes within reach of an own hex that matter here are all occupied: only those are visited,
// in the order a scan of the square around F would meet them. Nothing a visit changes is read by
// another visit but as "at least seen" or "at least in contact", so the order does not matter
// anyway, and the pass no longer measures the distance to every empty hex within sight.
//
// A line of sight is walked only where its answer could still change something: a mark that is
// not yet as high as the line could make it, or the release of F's fixed units not yet made.
// Marks only rise during the pass and the release does the same each time, so a line skipped
// would have changed nothing; with armies in sight of each other most lines are skipped.
void Spotted::SpotFromOwnHex(int fx, int fy, int own, const std::vector<HeldHex> &held)
{
    const int enemy = OtherSide(own);
    const bool spotter = HexHasSpottingUnit(fx, fy, false);
    const bool weak = HexHasSpottingUnit(fx, fy, true);
    if (HoldsLiveUnits(fx, fy)) _spotted[own][fx][fy] = Seen;
    const int r = std::max(MaxVisibility(), LeastSpottingRange);
    const bool alternate_release = (_options & OptionAlternateFixedRelease) != 0;
    // A release marks F's fixed units; with none, or once made, another changes nothing.
    bool release_open = false;
    for (const auto *node = _units[fx][fy].Head(); node != nullptr; node = node->_next)
        release_open = release_open || node->_value.Has(CounterFixed);
    const auto release = [&] {
        SetReleasePending(fx, fy);
        release_open = false;
    };
    int &seen_by_enemy = _spotted[enemy][fx][fy];
    for (auto h = FirstInColumn(held, fx - r); h != held.end() && h->_x <= fx + r; ++h) {
        const int hx = h->_x;
        const int hy = h->_y;
        if (hy < fy - r || hy > fy + r) continue;
        // Only enemy hexes and own hexes without live units matter; the side is cheaper to tell
        // than the distance, and half the held hexes are the side's own.
        const bool enemy_held = h->_side == enemy;
        if (!enemy_held && !(h->_side == own && !h->_live_units)) continue;
        const int d = HexDistance(fx, fy, hx, hy);
        if (d > r || d == 0) continue;
        const bool release_near = enemy_held && release_open && d <= ReleaseRange;
        const bool strong_there = h->_spotter;
        const bool weak_there = !strong_there && d <= CloseRange && h->_weak;
        int &seen_by_own = _spotted[own][hx][hy];
        const bool own_close = !spotter && weak && d <= CloseRange;
        const bool news =
            (strong_there && (seen_by_enemy != Seen || release_near)) ||
            (weak_there && seen_by_enemy == Unseen) || (spotter && seen_by_own != Seen) ||
            (own_close && seen_by_own == Unseen) || (release_near && alternate_release);
        if (!news) continue;
        if (!CheckLineOfSight(fx, fy, hx, hy, false)) {
            if (release_near && alternate_release) release();
            continue;
        }
        if (strong_there) {
            seen_by_enemy = Seen;
            if (release_near) release();
        } else if (weak_there && seen_by_enemy == Unseen) {
            seen_by_enemy = Contact;
        }
        if (spotter)
            seen_by_own = Seen;
        else if (own_close && seen_by_own == Unseen)
            seen_by_own = Contact;
    }
}

// Works or a bridge at an empty (or dead) hex are seen by every side holding a hex within the
// square of the visibility around it with a line of sight to it; the line of sight checks the
// range itself.
void Spotted::SpotWorks(int x, int y, const std::vector<HeldHex> &held)
{
    const int reach = MaxVisibility();
    for (auto h = FirstInColumn(held, x - reach); h != held.end() && h->_x <= x + reach; ++h) {
        if (h->_y < y - reach || h->_y > y + reach) continue;
        const int side = h->_side;
        if (side != 0 && side != 1) continue;
        if (_spotted[side][x][y] == Seen) continue;
        if (CheckLineOfSight(x, y, h->_x, h->_y, false)) _spotted[side][x][y] = Seen;
    }
}

void Spotted::RefreshSpotting(List<HexCoord> &changed)
{
    EnsureGrids();
    KeepBlockedAt keep(_blocked_at);
    for (int s = 0; s < 2; ++s)
        for (int x = 0; x < Width(); ++x)
            for (int y = 0; y < Height(); ++y)
                _prev_spotted[s][x][y] = _spotted[s][x][y];
    ClearSpotted();
    const bool pass = _spotting_pass;
    _spotting_pass = true;
    BeginSpottingPass();
    const int own = CurrentSide();
    const int enemy = OtherSide(own);
    // Nothing in the pass moves a unit or changes what makes a hex held, live or a spotter.
    const std::vector<HeldHex> held = HeldHexes();
    auto next_held = held.begin();
    for (int x = 0; x < Width(); ++x)
        for (int y = 0; y < Height(); ++y) {
            const bool occupied =
                next_held != held.end() && next_held->_x == x && next_held->_y == y;
            const int holder = occupied ? next_held->_side : -1;
            const bool live = occupied && next_held->_live_units;
            if (occupied) ++next_held;
            if (holder == own && own != -1) {
                SpotFromOwnHex(x, y, own, held);
            } else if (holder == -1 || (holder == enemy && !live)) {
                if (HasWorksOrBridge(x, y)) SpotWorks(x, y, held);
            } else if (holder == enemy) {
                _spotted[enemy][x][y] = Seen;
            }
        }
    for (const HeldHex &h : held) {
        if (h._side != 0 && h._side != 1) continue;
        int &value = _spotted[OtherSide(h._side)][h._x][h._y];
        if (value == Unseen && InEnemyScreen(h._x, h._y, h._side)) value = Contact;
    }
    _spotting_pass = pass;
    EndSpottingPass();
    for (int x = 0; x < Width(); ++x)
        for (int y = 0; y < Height(); ++y) {
            const bool differs = _spotted[0][x][y] != _prev_spotted[0][x][y] ||
                                 _spotted[1][x][y] != _prev_spotted[1][x][y];
            if (differs || _spotted_changed[x][y] != 0) changed.Append(HexCoord(x, y));
            _spotted_changed[x][y] = 0;
        }
}

void Spotted::Recompute()
{
    List<HexCoord> changed;
    RefreshSpotting(changed);
}

bool Spotted::CanBeSeenBy(int x, int y, int side) const
{
    if (!IsOnMap(x, y) || (side != 0 && side != 1)) return false;
    KeepBlockedAt keep(_blocked_at);
    const int reach = MaxVisibility();
    const Square square = SquareAround(*this, x, y, reach);
    for (int hx = square._min_x; hx <= square._max_x; ++hx)
        for (int hy = square._min_y; hy <= square._max_y; ++hy)
            if (HexSide(hx, hy) == side && HexHasSpottingUnit(hx, hy, false) &&
                CheckLineOfSight(hx, hy, x, y, false))
                return true;
    return false;
}

bool Spotted::IsVisibleToEnemy(int x, int y, int side) const
{
    if (!IsOnMap(x, y)) return false;
    if (side == -1) side = OtherSide(HexSide(x, y));
    if (side != 0 && side != 1) return false;
    return _spotted[side][x][y] == Seen || CanBeSeenBy(x, y, side);
}

bool Spotted::CanSideSeeHex(int x, int y, int side, int range) const
{
    if (!IsOnMap(x, y)) return false;
    const int looker = OtherSide(side);
    if (looker != 0 && looker != 1) return false;
    KeepBlockedAt keep(_blocked_at);
    const int r = std::min(MaxVisibility(), range);
    const Square square = SquareAround(*this, x, y, r);
    for (int hx = square._min_x; hx <= square._max_x; ++hx)
        for (int hy = square._min_y; hy <= square._max_y; ++hy)
            if (HexDistance(x, y, hx, hy) <= r && HexSide(hx, hy) == looker &&
                HexHasSpottingUnit(hx, hy, false) && CheckLineOfSight(hx, hy, x, y, false))
                return true;
    return false;
}

void Spotted::MarkSpotted(int x, int y)
{
    if (!IsOnMap(x, y)) return;
    EnsureGrids();
    const int occupant = HexSide(x, y);
    const int enemy = OtherSide(occupant);
    if (enemy != 0 && enemy != 1) return;
    int &value = _spotted[enemy][x][y];
    if (value != Unseen) return;
    if (CanBeSeenBy(x, y, enemy))
        value = Seen;
    else if (InEnemyScreen(x, y, occupant))
        value = Contact;
    else
        return;
    _spotted_changed[x][y] = 1;
}
