/*
 * Fills the posts of fallen leaders and reports each change as a line of text. Losses are queued
 * in a list; a later call walks that list for one side and picks a successor by the type of
 * formation left without a leader. A brigade takes an attached leader or gets a new replacement
 * counter, while a larger formation may promote a commander from below, whose own post is then
 * filled by the same rules. The search and the changes work directly on the map's unit stacks, and
 * each hex where a leader took over is appended to the caller's list.
 */
#include "src/Scenario/Replace.h"

#include "common/addons/lib/Logging.h"

Replace::Replace()
{
    XC_TRACE(TraceLevel);
}

Replace::~Replace() = default;

void Replace::AddFallenLeader(const Counter &counter, int x, int y, int kind)
{
    XC_TRACE(TraceLevel);
    // The final false marks the loss as not yet replaced.
    _fallen.Append(Fallen(counter, x, y, kind, false));
}

// Side -1 stands for the current side. The header is added only when at least one post was filled,
// so an empty result means nothing changed.
String Replace::ReplacedLeaders(List<HexCoord> &hexes, int side)
{
    XC_TRACE(TraceLevel);
    if (side == -1) side = CurrentSide();
    String texts;
    for (auto *node = _fallen.Head(); node != nullptr; node = node->_next) {
        Fallen &record = node->_value;
        const Counter &leader = record._leader;
        if (leader._item == nullptr || leader._item->_side != side || record._replaced ||
            !leader.IsCommandingLeader())
            continue;
        const String text = ReplaceLeader(leader, record._hex._x, record._hex._y, hexes);
        if (text.IsEmpty()) continue;
        // Set only after success: a loss for which no successor was found stays open and is tried
        // again on the next call.
        record._replaced = true;
        texts += text;
    }
    return texts.IsEmpty() ? texts : String(ReplacedHeader) + texts;
}

String Replace::ReplaceLeader(const Counter &fallen, int x, int y, List<HexCoord> &hexes)
{
    return ReplaceLeaderAt(fallen, HexCoord(x, y), hexes, 0);
}

// The depth starts at 0 and grows by one per promotion, which bounds the recursion with
// PromoteLeader. An empty string means the post stays vacant.
String Replace::ReplaceLeaderAt(const Counter &fallen, HexCoord at, List<HexCoord> &hexes,
                                int depth)
{
    const Item *formation = fallen.Formation();
    if (formation == nullptr || fallen._item == nullptr || depth > MaxPromotionDepth)
        return String();
    if (formation->Type() == ItemBrigade) return ReplaceBrigadeLeader(fallen, formation, at, hexes);
    if (formation->Type() < ItemBrigade) return PromoteLeader(fallen, formation, at, hexes, depth);
    return String();
}

// The successor's counter is changed in place and stays in its hex.
String Replace::TakeOver(const Counter &fallen, Counter &successor, HexCoord hex,
                         List<HexCoord> &hexes)
{
    successor.SetFlags(CounterActingCommander | CounterColumn);
    hexes.Append(hex);
    return fallen.Name() + WithText + successor.Name() + AtHexText(hex) + "\n";
}

// Returns the first match in scan order, x before y, not the nearest. The hex is written only on
// success, and the pointer refers to the counter inside its stack.
Counter *Replace::AttachedLeader(const Item *formation, const Item *fallen, HexCoord &hex)
{
    const int side = fallen->_side;
    for (int x = 0; x < _width; ++x) {
        for (int y = 0; y < _height; ++y) {
            if (HexSide(x, y) != side) continue;
            for (auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
                Counter &c = node->_value;
                if (c.IsLeader() && c._item->_parent == formation && c._item != fallen) {
                    hex = HexCoord(x, y);
                    return &c;
                }
            }
        }
    }
    return nullptr;
}

String Replace::ReplaceBrigadeLeader(const Counter &fallen, const Item *formation, HexCoord at,
                                     List<HexCoord> &hexes)
{
    HexCoord hex;
    if (Counter *successor = AttachedLeader(formation, fallen._item, hex))
        return TakeOver(fallen, *successor, hex, hexes);

    // A replacement joins the live unit of the brigade nearest to where the leader fell.
    const int side = fallen._item->_side;
    // Larger than the distances on the map: 30 by 20 hexes gives 50. The strict comparison below
    // keeps the first hex scanned among equals.
    int best_distance = _width + _height;
    HexCoord best;
    for (int x = 0; x < _width; ++x) {
        for (int y = 0; y < _height; ++y) {
            if (HexSide(x, y) != side) continue;
            const int distance = HexDistance(at._x, at._y, x, y);
            if (distance >= best_distance) continue;
            for (const auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
                const Counter &c = node->_value;
                if (c._item != nullptr && c._item->_parent == formation &&
                    !c.Has(CounterSpiked | CounterUncrewed)) {
                    best_distance = distance;
                    best = HexCoord(x, y);
                    break;
                }
            }
        }
    }
    if (best.IsNone()) return String();
    HexStack &stack = _units[best._x][best._y];
    Counter replacement(fallen._item);
    replacement.SetFlags(CounterReplacementLeader);
    if (fallen.IsColumn()) replacement.SetFlags(CounterColumn);
    // Must come before Prepend, after which entry 0 would be the replacement itself.
    replacement._facing = stack.Get(0)->_value._facing;
    stack.Prepend(replacement);
    hexes.Append(best);
    return fallen.Name() + WithText + replacement.Name() + AtHexText(best) + "\n";
}

// An attached leader ends the scan at once, even if a commander was already noted. Otherwise the
// highest rating wins and distance only breaks ties: 3 at seven hexes beats 2 at one hex, but
// loses to 3 at five.
String Replace::PromoteLeader(const Counter &fallen, const Item *formation, HexCoord at,
                              List<HexCoord> &hexes, int depth)
{
    const int side = fallen._item->_side;
    Counter *best = nullptr;
    HexCoord best_hex;
    int best_rating = 0;
    int best_distance = _width + _height;
    for (int x = 0; x < _width; ++x) {
        for (int y = 0; y < _height; ++y) {
            if (HexSide(x, y) != side) continue;
            for (auto *node = _units[x][y].Head(); node != nullptr; node = node->_next) {
                Counter &w = node->_value;
                if (!w.IsLeader()) continue;
                const Item *item = w._item;
                if (item->_parent == formation && item != fallen._item)
                    return TakeOver(fallen, w, HexCoord(x, y), hexes);
                // The commander of a formation directly under the fallen one's.
                if (item->_parent == nullptr || item->_parent->_parent != formation ||
                    !Item::IsCommander(item) || w.Has(CounterReplacementLeader))
                    continue;
                const int rating = item->Strength();
                const int distance = HexDistance(at._x, at._y, x, y);
                if (rating > best_rating || (rating == best_rating && distance < best_distance)) {
                    best = &w;
                    best_hex = HexCoord(x, y);
                    best_rating = rating;
                    best_distance = distance;
                }
            }
        }
    }
    if (best == nullptr) return String();
    // His own post is filled first, by the same rules, before he moves up.
    String text = fallen.Name() + WithText + best->Name() + AtHexText(best_hex) + "\n";
    // Runs before the flags change because ReplaceBrigadeLeader copies the column state of the
    // leader it replaces. If it finds nobody, the promotion still stands and the lower post stays
    // empty.
    text += ReplaceLeaderAt(*best, best_hex, hexes, depth + 1);
    best->ClearFlags(CounterDetached);
    best->SetFlags(CounterActingCommander | CounterColumn);
    hexes.Append(best_hex);
    return text;
}
