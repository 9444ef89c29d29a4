#pragma once
// The terrain of a battle: its size, one Hex record per hex, the elevation scale, the display
// settings of the map file and the place labels; the text grids and the file in which a map is
// stored, and the reshaping that keeps the hexside features consistent. A plain base of Units.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/List.h"
#include "src/Base/Direction.h"
#include "src/Base/Hex.h"
#include "src/Base/Maplabel.h"
#include "src/Base/Misc.h"

#include <iosfwd>
#include <vector>

// Skips characters up to and including the next line feed, or to the end.
std::istream &SkipLine(std::istream &in);

// Reads one int into an enumerated field.
template <class E>
std::istream &ReadEnum(std::istream &in, E &field)
{
    int value = 0;
    if (in >> value) field = static_cast<E>(value);
    return in;
}

class Map
{
public:
    // Wider or taller maps are a data error.
    static constexpr int MaxMapSize = 1000;
    // The version the writer puts in every file; grids of versions above 1 are scrambled.
    static constexpr int CurrentVersion = 2;
    // How many sub-map references may lead from one map file to the next.
    static constexpr int MaxSubMapDepth = 4;
    static constexpr int DefaultContourInterval = 30;
    static constexpr int ShadingModeCount = 3;
    static constexpr int CompassOrientationCount = 4;

    // Sizes are kept within 1 .. MaxMapSize.
    explicit Map(int width = 1, int height = 1);
    Map(const Map &other);
    Map(Map &&other);
    Map &operator=(const Map &other);
    Map &operator=(Map &&other);
    ~Map();

    // A 1 x 1 map of one default hex with the default scale and settings.
    void Clear();

    // Queries: x, y on the map unless said otherwise, not checked.
    [[nodiscard]] bool IsOnMap(int x, int y) const
    {
        return x >= 0 && x < _width && y >= 0 && y < _height;
    }
    int Terrain(int x, int y) const { return At(x, y).Terrain(); }
    int ElevationLevel(int x, int y) const { return At(x, y).ElevationLevel(); }
    // In feet: level x contour interval + base elevation.
    int Elevation(int x, int y) const;
    DirectionSet SideFeature(int x, int y, int k) const { return At(x, y).Feature(k); }
    String TerrainName(int x, int y) const { return At(x, y).TerrainName(); }
    [[nodiscard]] bool IsFord(int x, int y) const { return At(x, y).IsFord(); }
    [[nodiscard]] bool IsTownOrForest(int x, int y) const;
    // Town or Forest, and so is every neighbour on the map.
    [[nodiscard]] bool IsInsideTownOrForest(int x, int y) const;
    [[nodiscard]] bool IsNotClear(int x, int y) const { return Terrain(x, y) != TerrainClear; }
    [[nodiscard]] bool Neighbour(DirectionSet direction, int x, int y, HexCoord &neighbour) const
    {
        return NeighbourHex(direction, x, y, _width, _height, neighbour);
    }
    // The square of half-size r around the hex, clipped to the map.
    void ClampRange(int x, int y, int r, int &min_x, int &max_x, int &min_y, int &max_y) const;
    // Hex 1 has Creek or Cut on side d, or hex 2 Cut on the opposite side.
    [[nodiscard]] bool IsCreekOrCutCrossing(int x1, int y1, int x2, int y2, DirectionSet d) const
    {
        const Hex &from = At(x1, y1);
        if (from.Feature(LayerCreek).Contains(d) || from.Feature(LayerCut).Contains(d)) return true;
        return At(x2, y2).Feature(LayerCut).Contains(d.Opposite());
    }
    // Not when a trail, road, pike or rail leads across side d of hex 1.
    [[nodiscard]] bool IsObstacleCrossing(int x1, int y1, int x2, int y2, DirectionSet d) const
    {
        const Hex &from = At(x1, y1);
        for (int k : {LayerRoad, LayerTrail, LayerPike, LayerRail}) {
            if (from.Feature(k).Contains(d)) return false;
        }
        return IsCreekOrCutCrossing(x1, y1, x2, y2, d);
    }
    String HexText(int x, int y) const;
    // width + height + the text's characters + every hex's terrain and ten feature values.
    int Checksum(const String &text) const;

    const Hex &GetHex(int x, int y) const { return At(x, y); }
    Hex &GetHex(int x, int y) { return At(x, y); }
    void SetTerrain(int x, int y, int value) { At(x, y).SetTerrain(value); }
    void SetElevationLevel(int x, int y, int value) { At(x, y).SetElevationLevel(value); }

    int Version() const { return _version; }
    int Width() const { return _width; }
    int Height() const { return _height; }
    int BaseElevation() const { return _base_elevation; }
    int ContourInterval() const { return _contour_interval; }
    int HalfContours() const { return _half_contours; }
    int Spare() const { return _spare; }
    int ShadingMode() const { return _shading_mode; }
    int CompassOrientation() const { return _compass_orientation; }
    const String &Title() const { return _title; }
    const List<MapLabel> &Labels() const { return _labels; }
    List<MapLabel> &Labels() { return _labels; }
    void SetElevationScale(int base, int interval, int half_contours);
    void SetDisplay(int shading_mode, int compass_orientation);
    void SetTitle(const String &title) { _title = title; }
    void SetSpare(int spare) { _spare = spare; }

    // Text grids, a row per line; every grid character passes the map scrambler (reading: only
    // above version 1). Readers stop at the first failure, keeping the cells read so far.
    [[nodiscard]] bool GroundRead(std::istream &in);
    [[nodiscard]] bool GroundWrite(std::ostream &out) const;
    [[nodiscard]] bool ElevationRead(std::istream &in);
    [[nodiscard]] bool ElevationWrite(std::ostream &out) const;
    [[nodiscard]] bool FeatureLayerRead(std::istream &in, int k);
    [[nodiscard]] bool FeatureLayerWrite(std::ostream &out, int k) const;
    [[nodiscard]] bool IsFeatureLayerEmpty(int k) const;
    // True as soon as a character of lines x width is no terrain letter, or the stream fails.
    [[nodiscard]] static bool MapGibberish(std::istream &in, int width, int lines, bool scrambled);

    // Keys the map scrambler from width + height + the key text's characters.
    void KeyScrambler(const String &key) const;
    // The scrambler's key text for a map of this title; empty, with a warning, when it has none.
    static String KeyString(const String &title);

    // A whole map file (header, grids or sub-map reference, labels), into a temporary that
    // replaces this map only on success. A password is needed for an encrypted file only.
    [[nodiscard]] bool Read(std::istream &in, const String &password = String());
    // Writes version 2 with scrambled grids; encrypted with the password when one is given.
    [[nodiscard]] bool Write(std::ostream &out, const String &password = String()) const;

    // Reshaping, keeping the mirror and edge rules of the hexside features.
    void Resize(int width, int height);
    void Shift(int dx, int dy);
    void ResizeGrid(int width, int height);
    void ShiftGrid(int dx, int dy);
    void CropLabels();
    void ShiftLabels(int dx, int dy);
    void ClearColumnEdge(int x, int rows);
    void ClearRowEdge(int y, int columns);
    void ClearEdgeFeatures(int x, int y, DirectionSet d1, DirectionSet d2, DirectionSet d3);
    void MirrorFeatures(int x, int y, DirectionSet d);
    void MirrorAllFeatures();
    void SetFeatureMirrored(int x, int y, DirectionSet d, int k);
    void ClearFeatureMirrored(int x, int y, DirectionSet d, int k);
    void Paste(const Map &other, int dx, int dy);
    void ExpandHalfContours();
    void NormaliseElevations(bool scale);
    // Loads the window of another map file that a sub-map reference names; depth counts the
    // references that led here.
    [[nodiscard]] bool ReadSub(std::istream &in, const String &password = String(), int depth = 1);

protected:
    int _version;
    int _width;
    int _height;
    std::vector<Hex> _grid; // column by column: hex (x, y) at x * height + y
    int _base_elevation;
    int _contour_interval;
    int _half_contours;
    List<MapLabel> _labels;
    int _spare;
    int _shading_mode;        // 0..2, how the view shades elevations
    int _compass_orientation; // 0..3, which words the view's compass shows
    String _title;            // the map's name; keys the grid scrambler

private:
    struct Header;

    const Hex &At(int x, int y) const { return _grid[static_cast<size_t>(x) * _height + y]; }
    Hex &At(int x, int y) { return _grid[static_cast<size_t>(x) * _height + y]; }
    [[nodiscard]] bool ReadFile(std::istream &in, const String &password, int depth);
    [[nodiscard]] bool ReadSection(std::istream &in, const Header &header, const String &password,
                                   int depth, bool allow_encrypted);
    [[nodiscard]] bool ReadGrids(std::istream &in, const Header &header);
    [[nodiscard]] bool ReadEncrypted(std::istream &in, const Header &header, const String &password,
                                     int depth);
    [[nodiscard]] bool WriteGrids(std::ostream &out, const String &title) const;
    void InsertLabelSorted(const MapLabel &label);
};
