/*
 * Stores place labels as text, one to a line, and finds the label closest to a point. Reading a
 * list repeats the reading of single labels, in the field order that writing uses, so both sides
 * must change together. The search returns a pointer into the caller's list.
 */
#include "src/Base/Maplabel.h"

#include "common/addons/lib/Logging.h"

#include <istream>
#include <ostream>

MapLabel::MapLabel()
    : _position(-1.0, -1.0)
    , _size(0)
    , _alignment(AlignStart)
    , _colour(0)
{}

MapLabel::MapLabel(double x, double y, int size, int alignment, const char *text, int colour)
    : _position(x, y)
    , _size(size)
    , _alignment(alignment)
    , _colour(colour)
    , _text(text)
{
    XC_TRACE(TraceLevel);
}

bool MapLabel::operator==(const MapLabel &other) const
{
    return _position == other._position && _size == other._size && _alignment == other._alignment &&
           _colour == other._colour && _text == other._text;
}

std::istream &MapLabel::Read(std::istream &in)
{
    in >> _position >> _size >> _alignment >> _colour;
    if (!in) return in;
    // Exactly one character goes, whatever it is; writing puts the blank out even before an empty
    // text.
    in.get(); // the blank before the text
    return _text.ReadLine(in);
}

std::ostream &MapLabel::Write(std::ostream &out) const
{
    out << _position << ' ' << _size << ' ' << _alignment << ' ' << _colour << ' ' << _text << '\n';
    return out;
}

std::istream &ReadLabels(std::istream &in, List<MapLabel> &labels)
{
    labels.Clear();
    for (;;) {
        MapLabel label;
        // The loop ends only on a failed read, so the stream comes back failed even after a good
        // list.
        if (!label.Read(in)) break;
        labels.Append(label);
    }
    return in;
}

std::ostream &WriteLabels(std::ostream &out, const List<MapLabel> &labels)
{
    for (const ListNode<MapLabel> *node = labels.Head(); node != nullptr && out; node = node->_next)
        node->_value.Write(out);
    return out;
}

const MapLabel *NearestLabel(const List<MapLabel> &labels, double x, double y)
{
    const MapLabel *nearest = nullptr;
    double best = 0.0;
    for (const ListNode<MapLabel> *node = labels.Head(); node != nullptr; node = node->_next) {
        const double dx = node->_value._position._x - x;
        const double dy = node->_value._position._y - y;
        const double distance = dx * dx + dy * dy;
        // Squared distances rank as true ones do, so no root is needed.
        if (nearest == nullptr || distance < best) {
            nearest = &node->_value;
            best = distance;
        }
    }
    return nearest;
}
