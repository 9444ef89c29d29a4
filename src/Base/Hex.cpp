/*
 * Stores one hex's terrain, level and hexside features and turns them into text. A table gives
 * each feature layer its name, its exclusive group and whether it belongs to one hex only; the
 * lookups and the group rule in SetFeature draw on it after checking the layer number.
 */
#include "src/Base/Hex.h"

#include "common/addons/lib/Logging.h"

#include <sstream>

namespace {
constexpr std::array<const char *, TerrainTypeCount> TerrainNames = {
    "Blocked", "Clear", "Water", "Forest", "Orchard", "Marsh", "Town", "Field", "Rough"};

struct LayerInfo
{
    const char *_name;
    int _group;
    bool _one_sided;
};
// The rows stand in the order of the Layer constants, which index this table.
constexpr std::array<LayerInfo, FeatureLayerCount> Layers = {{
    {"Trail", 0, false},
    {"Road", 0, false},
    {"Pike", 0, false},
    {"Rail", 0, false},
    {"Stream", 1, false},
    {"Creek", 1, false},
    {"Fence", 2, false},
    {"Stone", 2, false},
    {"Embank", 3, true},
    {"Cut", 3, true},
}};

bool IsLayer(int k)
{
    return k >= 0 && k < FeatureLayerCount;
}
} // namespace

String TerrainName(int type)
{
    if (type < 0 || type >= TerrainTypeCount) return "Unknown";
    return TerrainNames[type];
}

String SideFeatureName(int k)
{
    return IsLayer(k) ? Layers[k]._name : "Unknown";
}

int FeatureGroup(int k)
{
    return IsLayer(k) ? Layers[k]._group : -1;
}

bool IsOneSidedFeature(int k)
{
    return IsLayer(k) && Layers[k]._one_sided;
}

Hex::Hex()
    : _terrain(TerrainClear)
    , _elevation_level(0)
    , _features{}
{
    XC_TRACE(TraceFrequent);
}

void Hex::SetFeature(DirectionSet directions, int k)
{
    if (!IsLayer(k)) return;
    // Layer k is in its own group and is cleared too, so the directions must be added after this
    // loop.
    for (int j = 0; j < FeatureLayerCount; ++j) {
        if (Layers[j]._group == Layers[k]._group) _features[j].Remove(directions);
    }
    _features[k].Add(directions);
}

void Hex::ClearFeature(DirectionSet directions, int k)
{
    if (IsLayer(k)) _features[k].Remove(directions);
}

bool Hex::IsFord() const
{
    return _terrain == TerrainWater && !_features[LayerTrail].IsEmpty();
}

String Hex::TerrainName() const
{
    return IsFord() ? String("Ford") : ::TerrainName(_terrain);
}

String Hex::Description(int base, int interval) const
{
    std::ostringstream text;
    // Level 2 with interval 25 and base 400 reads 450ft.
    text << TerrainName() << ' ' << _elevation_level * interval + base << "ft";
    for (int k = 0; k < FeatureLayerCount; ++k) {
        if (_features[k].IsEmpty()) continue;
        text << ' ' << Layers[k]._name << ':';
        // Doubling from Up ends at None after six directions, so sides are listed clockwise.
        for (DirectionSet d(DirectionUp); d.IsValid(); d.Next()) {
            if (_features[k].Contains(d)) text << ' ' << d.Name();
        }
    }
    return String(text);
}
