// The colours the art generator paints the map with, in summer and in winter.

#include "tools/art/Palette.h"

#include <array>
#include <cmath>

namespace art {

namespace {

const Palette SummerPalette = {
    Season::Summer,        QColor(58, 104, 46), // tree
    QColor(30, 62, 28),                         // tree_dark
    QColor(104, 150, 70),                       // tree_light
    QColor(40, 84, 52),                         // conifer
    QColor(96, 146, 62),                        // orchard
    QColor(96, 70, 44),                         // trunk
    QColor(226, 196, 104),                      // field_a: ripe grain
    QColor(128, 160, 64),                       // field_b: green crop
    QColor(84, 112, 54),                        // hedge
    QColor(168, 64, 48),                        // roof
    QColor(110, 38, 30),                        // roof_dark
    QColor(226, 214, 188),                      // wall
    QColor(190, 188, 180),                      // church
    QColor(150, 146, 136),                      // rock
    QColor(88, 84, 78),                         // rock_dark
    QColor(110, 124, 62),                       // scrub
    QColor(58, 92, 50),                         // reed
    QColor(102, 146, 150),                      // marsh_water
    QColor(98, 146, 196),                       // water
    QColor(150, 190, 224),                      // water_light
    QColor(58, 100, 156),                       // water_dark
    QColor(150, 160, 96),                       // bank
    QColor(96, 104, 62),                        // bank_dark
    QColor(104, 70, 40),                        // trail
    QColor(206, 166, 104),                      // road
    QColor(104, 70, 40),                        // road_edge
    QColor(238, 222, 180),                      // pike
    QColor(40, 32, 26),                         // pike_edge
    QColor(28, 28, 30),                         // rail
    QColor(214, 200, 150),                      // ford
    QColor(140, 110, 70),                       // earth
    QColor(92, 66, 40),                         // earth_dark
    QColor(120, 96, 70),                        // cliff
    QColor(60, 46, 34),                         // ink
    QColor(170, 162, 152),                      // lot: yards and lanes of a town
};

const Palette WinterPalette = {
    Season::Winter,        QColor(104, 92, 80), // tree: bare crowns
    QColor(62, 54, 48),                         // tree_dark
    QColor(150, 140, 130),                      // tree_light
    QColor(46, 76, 60),                         // conifer
    QColor(124, 110, 96),                       // orchard
    QColor(80, 62, 48),                         // trunk
    QColor(232, 232, 236),                      // field_a: snow on stubble
    QColor(196, 190, 176),                      // field_b
    QColor(96, 88, 76),                         // hedge
    QColor(196, 202, 214),                      // roof: under snow
    QColor(96, 46, 40),                         // roof_dark
    QColor(206, 198, 182),                      // wall
    QColor(178, 178, 176),                      // church
    QColor(140, 138, 134),                      // rock
    QColor(82, 80, 78),                         // rock_dark
    QColor(120, 112, 90),                       // scrub
    QColor(120, 110, 80),                       // reed
    QColor(196, 214, 226),                      // marsh_water: ice
    QColor(168, 196, 216),                      // water: ice and cold water
    QColor(222, 236, 244),                      // water_light
    QColor(112, 146, 176),                      // water_dark
    QColor(214, 214, 210),                      // bank
    QColor(128, 124, 116),                      // bank_dark
    QColor(92, 70, 52),                         // trail: mud through snow
    QColor(150, 124, 96),                       // road
    QColor(84, 62, 44),                         // road_edge
    QColor(196, 186, 164),                      // pike
    QColor(40, 32, 26),                         // pike_edge
    QColor(28, 28, 30),                         // rail
    QColor(200, 206, 210),                      // ford
    QColor(140, 120, 96),                       // earth
    QColor(86, 70, 52),                         // earth_dark
    QColor(128, 112, 96),                       // cliff
    QColor(60, 46, 34),                         // ink
    QColor(160, 152, 144),                      // lot: trodden snow and mud
};

struct Stop
{
    double _row;
    QColor _colour;
};

} // namespace

const Palette &PaletteOf(Season season)
{
    return season == Season::Winter ? WinterPalette : SummerPalette;
}

QColor GroundColour(Season season, double row)
{
    // Low meadows are green, rising through olive and tan to pale high ground.
    static const std::array<Stop, 6> summer = {{
        {0, QColor(146, 174, 98)},
        {6, QColor(164, 182, 102)},
        {12, QColor(186, 186, 110)},
        {18, QColor(204, 180, 118)},
        {23, QColor(210, 186, 138)},
        {27, QColor(222, 206, 170)},
    }};
    // Snow from a shaded blue-grey in the hollows to white on the heights.
    static const std::array<Stop, 4> winter = {{
        {0, QColor(196, 204, 214)},
        {9, QColor(214, 220, 228)},
        {18, QColor(230, 234, 238)},
        {27, QColor(248, 248, 250)},
    }};
    auto ramp = [row](const auto &stops) {
        for (std::size_t i = 1; i < stops.size(); ++i)
            if (row <= stops[i]._row)
                return Mix(stops[i - 1]._colour, stops[i]._colour,
                           (row - stops[i - 1]._row) / (stops[i]._row - stops[i - 1]._row));
        return stops.back()._colour;
    };
    return season == Season::Winter ? ramp(winter) : ramp(summer);
}

MapSheet::MapSheet(const ArtFile &file)
    : _file(file)
    , _image(NewSheet(file._width, file._height))
    , _hex(file._level)
    , _season(file._name.find("/Alt/") != std::string::npos ? Season::Winter : Season::Summer)
    , _palette(PaletteOf(_season))
    , _scale(ScaleOfName(file._name))
{}

QImage MapSheet::Done() const
{
    return Finish(_image, true, GroundColour(_season, 8));
}

} // namespace art
