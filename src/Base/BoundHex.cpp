/*
 * Grows a keyed bounding box and keeps the last hex added to it.
 */
#include "src/Base/BoundHex.h"

#include "common/addons/lib/Logging.h"

BoundingHex::BoundingHex(const void *key)
    : _key(key)
{
    XC_TRACE(TraceLevel);
}

void BoundingHex::Extend(int x, int y)
{
    _box.Extend(x, y);
    _last_hex = HexCoord(x, y);
}
