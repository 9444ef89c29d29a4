#pragma once
// A place name drawn on the map at a position in hex units, with a size class, an alignment and
// a colour.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/List.h"
#include "src/Base/LabelCoor.h"

#include <iosfwd>

class MapLabel
{
public:
    // Where the text stands relative to its position.
    static constexpr int AlignStart = 0;
    static constexpr int AlignCentre = 1;
    static constexpr int AlignEnd = 2;
    static constexpr int ColourBlue = 1;
    static constexpr int ColourGreen = 2;

    MapLabel();
    MapLabel(double x, double y, int size, int alignment, const char *text, int colour);

    // x y size alignment colour, one blank, then the text to the end of the line.
    std::istream &Read(std::istream &in);
    std::ostream &Write(std::ostream &out) const;

    bool operator==(const MapLabel &other) const;

    LabelCoor _position;
    int _size;
    int _alignment;
    int _colour;
    String _text;
};

// Clears the list, then appends labels in file order until a read fails.
std::istream &ReadLabels(std::istream &in, List<MapLabel> &labels);
// Writes nothing to a stream that has already failed.
std::ostream &WriteLabels(std::ostream &out, const List<MapLabel> &labels);
// The label nearest to (x, y); the first of equally near ones; null for an empty list.
const MapLabel *NearestLabel(const List<MapLabel> &labels, double x, double y);
