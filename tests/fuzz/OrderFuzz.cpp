// The orders part of a battle file on arbitrary bytes: a file version, both sides' order lists
// and the cursor line, read against a fixed order of battle and a 30 x 20 map. What reads well
// is checked, written, read back and written again to the same text.
#include "common/addons/lib/Logging.h"
#include "src/Ai/Orderset.h"
#include "src/Base/Counter.h"
#include "src/Base/Map.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

constexpr int MapWidth = 30;
constexpr int MapHeight = 20;

// FixedOB aborts if this text does not read, so an edit must keep to the format OB::Read accepts.
const char *FuzzOB = "3\n"
                     "Union D First Division\n"
                     "\tBegin\n"
                     "\tL 3 3 9 Gen. Birch\n"
                     "\tB Iron Brigade\n"
                     "\t\tBegin\n"
                     "\t\tL 2 4 10 Col. Cedar\n"
                     "\t\tU 400 3 I A 0 1 19th Indiana\n"
                     "\t\tU 6 4 A N 0 2 Battery B\n"
                     "\t\tEnd\n"
                     "\tEnd\n"
                     "Union G.3 5 3 X 0 5 River Flotilla\n"
                     "Union S 800 0 Union Supply Wagon\n"
                     "Confederate B Rebel Brigade\n"
                     "\tBegin\n"
                     "\tL 2 2 12 Gen. Stuart Vale\n"
                     "\tU 500 3 I S 0 6 3rd Virginia\n"
                     "\tEnd\n"
                     "Confederate S 600 0 Rebel Supply Wagon\n";

void Check(bool condition)
{
    if (!condition) std::abort();
}

// Built on the first call and shared by every later input, so it is handed out const. It is never
// deleted, which keeps it valid until the process ends.
const OB &FixedOB()
{
    static OB *ob = [] {
        auto *made = new OB;
        std::istringstream in(FuzzOB);
        Check(made->Read(in));
        return made;
    }();
    return *ob;
}

void CheckOrders(const OrderSet &set, const OB &ob)
{
    for (int side = 0; side < OrderSideCount; ++side) {
        for (const ListNode<Order> *node = set.Orders(side).Head(); node != nullptr;
             node = node->_next) {
            const Order &order = node->_value;
            // The list an order stands in must match the side of its formation; the null test
            // comes first because the side is read through the pointer.
            Check(order._formation != nullptr && order._formation->_side == side);
            Check(order.FitsMap(MapWidth, MapHeight));
            Check(order._type >= 0 && order._type < OrderTypeCount);
            Check(order._octant >= 0 && order._octant < OctantCount);
        }
    }
    std::ostringstream first;
    Check(set.WriteOrders(first, ob));
    std::istringstream in(first.str());
    OrderSet again;
    // The flag is true whatever version the input claimed: WriteOrders takes no version, so its
    // text is read back in the newer form.
    Check(again.ReadOrders(in, ob, true, Map(MapWidth, MapHeight)));
    std::ostringstream second;
    Check(again.WriteOrders(second, ob));
    Check(first.str() == second.str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    _in_test = true;
    _loglevel = 0;
    const OB &ob = FixedOB();
    const Map map(MapWidth, MapHeight);
    std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
    int version = 0;
    if (!(in >> version)) return 0;
    // Cleared before the read, because the failure branch checks that ReadOrders itself raised it;
    // a flag left from an earlier input would satisfy that check.
    _read_error = false;
    OrderSet set;
    if (!set.ReadOrders(in, ob, version >= Counter::Flags2Version, map)) {
        Check(_read_error);
        // A refused read must leave neither side with orders, even if some were read before the
        // bad one.
        Check(set.Orders(0).Count() == 0 && set.Orders(1).Count() == 0);
        return 0;
    }
    CheckOrders(set, ob);
    OrderCursor cursor;
    // The cursor follows the orders in the same stream, so it can only be read after them. Its
    // failure is accepted; only a cursor that reads is checked, and its hex may be none.
    if (cursor.Read(in, map)) {
        Check(cursor._position >= 0);
        Check(cursor._hex.IsNone() || map.IsOnMap(cursor._hex._x, cursor._hex._y));
    }
    return 0;
}
