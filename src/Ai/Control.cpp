/*
 * Keeps how each side is played and ties it to order planning and to the battle file. A change of
 * mode drops the side's orders; if the computer then has a part in the side to move, enemy
 * distances are recomputed and orders primed at once, while the other side waits for NewPhase. The
 * battle file holds the base layer's data, then mode, fog and manual leaders for each side, then
 * the queue of orders still to plan, so writing and reading must keep the same sequence. Reading
 * gathers this layer's values in locals and installs them after the last check.
 */
#include "src/Ai/Control.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/FilePath.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Guards the two-element arrays held per side, and must pass before a side is used as an index.
bool ValidSide(int side)
{
    return side == 0 || side == 1;
}

// A plain range test, so it relies on the valid modes being numbered without gaps from ModeManual
// to ModeAutomatic.
bool ValidMode(int mode)
{
    return mode >= AI::ModeManual && mode <= AI::ModeAutomatic;
}

} // namespace

Goal::Goal()
    : _objective()
    , _hex()
    , _balance(0)
    , _weight(0.0)
    , _contested(false)
{}

Goal::Goal(const Objective &objective, HexCoord hex)
    : _objective(objective)
    , _hex(hex)
    , _balance(0)
    , _weight(0.0)
    , _contested(false)
{}

Control::Control()
{
    XC_TRACE(TraceMain);
}

Control::~Control() = default;

// ---- engine slots

bool Control::IsAISide(int side) const
{
    if (!ValidSide(side)) return false;
    // Under commander control a side counts as the computer's only while its list of manual
    // leaders is empty.
    return _ai_mode[side] != ModeManual && _manual_leaders[side].Head() == nullptr;
}

String &Control::StatusText(String &out) const
{
    Scenario::StatusText(out);
    if (SideAIMode(CurrentSide()) != ModeManual) {
        out += " A/I Control";
        if (_in_pause) out += " (Paused)";
    }
    return out;
}

// ---- lifecycle and modes

bool Control::New(const char *name, String &report, List<Arrival> &arrivals, List<int> &releases,
                  List<HexCoord> &hexes, const int modes[2], const bool fogs[2])
{
    XC_TRACE(TraceMain);
    for (int side = 0; side < 2; ++side) {
        // An unknown mode falls back to play by hand here, whereas ReadSide rejects it and fails
        // the load.
        _ai_mode[side] = ValidMode(modes[side]) ? modes[side] : ModeManual;
        _ai_fog[side] = fogs[side];
        _manual_leaders[side].Clear();
    }
    // Queued orders and goals name the old battle's formations.
    _to_plan.Clear();
    _goals.Clear();
    const bool ok = AIMove::New(name, report, arrivals, releases, hexes);
    if (ok && SideAIMode(CurrentSide()) != ModeManual) {
        // The log path is in the program's own form: the file system needs its real path.
        if (!AiLogPath.empty()) std::remove(RealPath(AiLogPath).c_str());
        ComputeEnemyDistances();
        PrimeOrders();
    }
    return ok;
}

void Control::Reset()
{
    for (int side = 0; side < 2; ++side) {
        _ai_mode[side] = ModeManual;
        _manual_leaders[side].Clear();
    }
    AI::Reset();
}

String Control::NewPhase(List<HexCoord> &hexes, List<HexCoord> &rout_list, List<Arrival> &arrivals,
                         List<int> &releases)
{
    XC_TRACE(TraceMain);
    const int side = CurrentSide();
    // A side played by hand never carries orders into a phase.
    if (SideAIMode(side) == ModeManual) ClearOrders(side);
    String report = AIMove::NewPhase(hexes, rout_list, arrivals, releases);
    if (SideAIMode(side) != ModeManual) {
        ComputeEnemyDistances();
        const bool has_orders = ValidSide(side) && _orderset.Orders(side).Head() != nullptr;
        // Orders live on through the later phases and just get fresh assessments. In phase 0, or
        // when the side has no orders, planning starts anew: phase 3 with two orders rebuilds,
        // phase 0 with the same two primes.
        if (CurrentPhase() != 0 && has_orders)
            RebuildAssessments();
        else
            PrimeOrders();
    }
    return report;
}

void Control::SetManual(int side)
{
    if (!ValidSide(side)) return;
    _ai_mode[side] = ModeManual;
    _ai_fog[side] = false;
    _manual_leaders[side].Clear();
    ClearOrders(side);
}

// Replaces the leader list and drops the old orders, which were made under another mode. If the
// side is not the one to move, nothing is primed here; NewPhase finds it without orders and primes
// it then.
void Control::SetCommanderControl(int side, const List<Item *> &leaders)
{
    if (!ValidSide(side)) return;
    _ai_mode[side] = ModeCommanderControl;
    _ai_fog[side] = false;
    _manual_leaders[side] = leaders;
    ClearOrders(side);
    if (side == CurrentSide()) {
        ComputeEnemyDistances();
        PrimeOrders();
    }
}

// Emptying the manual leaders is what makes IsAISide true for the side again after commander
// control.
void Control::SetAutomatic(int side, bool fog)
{
    if (!ValidSide(side)) return;
    _ai_mode[side] = ModeAutomatic;
    _ai_fog[side] = fog;
    _manual_leaders[side].Clear();
    ClearOrders(side);
    if (side == CurrentSide()) {
        ComputeEnemyDistances();
        PrimeOrders();
    }
}

void Control::SetAutomaticFOW(int side)
{
    SetAutomatic(side, true);
}

void Control::SetFogOfWar(int side, bool flag)
{
    if (ValidSide(side)) _ai_fog[side] = flag;
}

// Searches the list of the side to move, so a leader of the other side gives false. The null test
// comes first because the list itself may hold null entries after a load.
bool Control::IsManualLeader(const Item *item) const
{
    const int side = CurrentSide();
    if (item == nullptr || !ValidSide(side)) return false;
    for (const auto *n = _manual_leaders[side].Head(); n != nullptr; n = n->_next) {
        if (n->_value == item) return true;
    }
    return false;
}

int Control::SideAt(int x, int y) const
{
    return IsOnMap(x, y) ? HexSide(x, y) : -1;
}

// ---- the battle file

bool Control::Write(std::ostream &out) const
{
    XC_TRACE(TraceMain);
    if (!AIMove::Write(out)) return false;
    for (int side = 0; side < 2; ++side) {
        out << _ai_mode[side] << ' ' << (_ai_fog[side] ? 1 : 0) << ' '
            << _manual_leaders[side].Count() << '\n';
        // A null leader is written as "0", which ReadSide turns back into null, so the count
        // written above still matches the entries.
        for (const auto *n = _manual_leaders[side].Head(); n != nullptr; n = n->_next)
            out << "    " << (n->_value == nullptr ? String("0") : _ob.PathOf(n->_value)) << '\n';
    }
    out << _to_plan.Count() << '\n';
    for (const auto *n = _to_plan.Head(); n != nullptr; n = n->_next) {
        n->_value.Write(out, _ob);
        out << '\n';
    }
    // A failed stream stays failed, so one test at the end covers all the writes above.
    return !out.fail();
}

bool Control::ReadSide(std::istream &in, int &mode, bool &fog, List<Item *> &leaders)
{
    int fog_value = 0;
    int count = 0;
    if (!(in >> mode >> fog_value >> count)) return false;
    if (!ValidMode(mode) || count < 0) return false;
    fog = fog_value != 0;
    for (int i = 0; i < count; ++i) {
        std::string word;
        // Over-long words fail here rather than overrun anything.
        if (!ReadItemPath(in, word)) return false;
        // A leader who left the order of battle is an empty entry, not bad data.
        const bool had_error = _read_error;
        Item *item = word == "0" ? nullptr : _ob.FindItem(word.c_str());
        // Puts the flag back as it was before the lookup: a missing leader adds no error, and an
        // earlier error is not lost.
        _read_error = had_error;
        leaders.Append(item);
    }
    return true;
}

// The base layer loads straight into the engine, but this layer's members change only after
// everything has parsed. A false return can thus leave a loaded battle without its planning state,
// which Read then empties.
bool Control::ReadState(std::istream &in, bool convert)
{
    if (!AIMove::Read(in, convert)) return false;
    std::array<int, 2> modes{};
    std::array<bool, 2> fogs{};
    std::array<List<Item *>, 2> leaders;
    for (int side = 0; side < 2; ++side) {
        if (!ReadSide(in, modes[side], fogs[side], leaders[side])) return false;
    }
    int queued = 0;
    if (!(in >> queued) || queued < 0) return false;
    List<Order> queue;
    const bool with_flags2 = _read_version > 18;
    for (int i = 0; i < queued; ++i) {
        Order order;
        // Planning must never meet an order that did not read or names no formation.
        if (!order.Read(in, _ob, with_flags2)) return false;
        // The size test needs the map that AIMove::Read has loaded, so the queue has to be read
        // after it.
        if (order._formation == nullptr || !order.FitsMap(Width(), Height())) return false;
        queue.Append(order);
    }
    for (int side = 0; side < 2; ++side) {
        _ai_mode[side] = modes[side];
        _ai_fog[side] = fogs[side];
        _manual_leaders[side] = leaders[side];
        _isai[side] = modes[side] != ModeManual;
    }
    _to_plan = queue;
    return true;
}

// Reset covers modes and leaders but not this layer's queue and goals, so those are cleared
// separately.
void Control::ClearAfterFailedRead()
{
    Units::Reset();
    ClearAllOrders();
    _to_plan.Clear();
    _goals.Clear();
    Reset();
    _isai[0] = false;
    _isai[1] = false;
}

bool Control::Read(std::istream &in, bool convert)
{
    XC_TRACE(TraceMain);
    _manual_leaders[0].Clear();
    _manual_leaders[1].Clear();
    _to_plan.Clear();
    _goals.Clear();
    if (!ReadState(in, convert)) {
        _read_error = true;
        ClearAfterFailedRead();
        return false;
    }
    if (SideAIMode(CurrentSide()) != ModeManual) {
        ComputeEnemyDistances();
        // Rebuilding the assessments also refreshes each order's commander and flags from the
        // units as they stand. Within a phase those date from its start, and the movement since
        // has not touched them, so a battle saved in the middle of a phase would read back with
        // other orders than it was saved with. The orders go on as read; only the assessments
        // are new.
        List<Order> &orders = _orderset.Orders(CurrentSide());
        // Copied by value, because the rebuild changes the orders in place and pointers into the
        // list would show the new values.
        std::vector<Order> as_read;
        for (const ListNode<Order> *n = orders.Head(); n != nullptr; n = n->_next)
            as_read.push_back(n->_value);
        RebuildAssessments();
        size_t i = 0;
        // Pairs orders by position, which holds as long as the rebuild keeps their sequence; the
        // size test guards against a longer list.
        for (ListNode<Order> *n = orders.Head(); n != nullptr && i < as_read.size();
             n = n->_next, ++i) {
            n->_value._commander = as_read[i]._commander;
            n->_value._commander_hex = as_read[i]._commander_hex;
            n->_value._flags = as_read[i]._flags;
        }
    }
    // In a test both sides are marked as the computer's, whatever modes were read.
    if (_in_test) {
        _isai[0] = true;
        _isai[1] = true;
    }
    return true;
}
