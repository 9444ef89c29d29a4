#pragma once
// A bounding box with what it belongs to (the scenario layer keys it by an order-of-battle item)
// and the hex most recently added.

#include "src/Base/Bounding.h"
#include "src/Base/Misc.h"

class BoundingHex
{
public:
    explicit BoundingHex(const void *key = nullptr);

    // Widens the box and remembers the hex as the last one added.
    void Extend(int x, int y);

    BoundingBox _box;
    const void *_key;
    HexCoord _last_hex;
};
