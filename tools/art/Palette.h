#pragma once
// The colours of the map in its two seasons: a summer of greens and tans, and a winter of snow,
// bare woods and ice for the alternative art.

#include "tools/art/Art.h"

#include <QColor>

namespace art {

struct Palette
{
    Season _season;
    QColor _tree;
    QColor _tree_dark;
    QColor _tree_light;
    QColor _conifer;
    QColor _orchard;
    QColor _trunk;
    QColor _field_a;
    QColor _field_b;
    QColor _hedge;
    QColor _roof;
    QColor _roof_dark;
    QColor _wall;
    QColor _church;
    QColor _rock;
    QColor _rock_dark;
    QColor _scrub;
    QColor _reed;
    QColor _marsh_water;
    QColor _water;
    QColor _water_light;
    QColor _water_dark;
    QColor _bank;
    QColor _bank_dark;
    QColor _trail;
    QColor _road;
    QColor _road_edge;
    QColor _pike;
    QColor _pike_edge;
    QColor _rail;
    QColor _ford;
    QColor _earth;
    QColor _earth_dark;
    QColor _cliff;
    QColor _ink;
    QColor _lot;
};

const Palette &PaletteOf(Season season);

// The ground of a shading row, 0 (lowest) to 27 (highest), before texture.
QColor GroundColour(Season season, double row);

// A map sheet being painted: its file, the level's hex, the season (winter below "Map/Alt/") and
// the scale of its name.
struct MapSheet
{
    explicit MapSheet(const ArtFile &file);
    // The keyed picture, half-covered pixels seen against the ground.
    QImage Done() const;

    const ArtFile &_file;
    QImage _image;
    Hex _hex;
    Season _season;
    const Palette &_palette;
    int _scale;
};

} // namespace art
