#pragma once
// Makes an original battle of any size from a seed: a map with hills, a river with its bridges,
// creeks and streams, forests, fields, orchards and towns joined by roads, a pike and a railway;
// an army, corps, division and brigade tree per side with supply wagons; town objectives, one
// brigade per side arriving later, and a script per corps. Every name is put together here from
// syllables. The same seed gives the same files on every machine: the generator draws only raw
// Mersenne-twister numbers, never a library distribution.
//
// The map, the order of battle and the parameter data are written by the engine's own writers;
// the scenario is composed as text and then read back and written again by the engine (see
// CanonicalScenario), so that a made battle is exactly what the engine itself would save.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"
#include "src/Base/Counter.h"
#include "src/Base/Direction.h"
#include "src/Base/Hex.h"
#include "src/Base/Map.h"
#include "src/Base/Misc.h"
#include "src/Scenario/Pdata.h"
#include "src/Scenario/Scenario.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace battle_maker {

struct Recipe
{
    std::string _name = "battle"; // base name of the four files
    std::string _title;           // empty: made from the map's river
    int _width = 60;
    int _height = 60;
    int _counters_per_side = 60; // leaders, units and wagons, arrivals included
    unsigned _seed = 1;
    int _last_turn = 16;
};

// What was made, for the caller's checks.
struct Made
{
    std::string _map;
    std::string _oob;
    std::string _pdt;
    std::string _scenario;          // composed text, before the engine's rewrite
    std::array<int, 2> _on_map{};   // counters placed on the map per side
    std::array<int, 2> _arriving{}; // counters of the scheduled arrival per side
    std::array<int, 2> _units{};    // combat units (not leaders, not wagons) per side
    int _towns = 0;
    int _bridges = 0;
};

class Maker
{
public:
    // A map wider or taller than this gets a narrowed field: the fronts drawn together, the
    // lines run along a band of rows, the towns about them the objectives.
    static constexpr int FieldLimit = 160;
    // The hexes between the two sides' first lines on a narrowed field.
    static constexpr int FrontGap = 36;
    // The rows the lines run along on a narrowed field.
    static constexpr int FrontRows = 120;
    // How far behind its front a town still counts as an objective on a narrowed field.
    static constexpr int ObjectiveReach = 12;

    explicit Maker(const Recipe &recipe)
        : _recipe(recipe)
        , _random(recipe._seed)
        , _map(recipe._width, recipe._height)
    {}

    // Makes every file's text; `pdt_source` is a parameter-data text whose rules the battle takes.
    bool Make(const std::string &pdt_source, Made &made, std::string &error)
    {
        if (_recipe._width < 24 || _recipe._height < 24 || _recipe._width > 1000 ||
            _recipe._height > 1000) {
            error = "the map must be 24 to 1000 hexes wide and high";
            return false;
        }
        if (_recipe._counters_per_side < 12) {
            error = "a side needs at least 12 counters";
            return false;
        }
        _made = &made;
        BuildMap();
        BuildArmies();
        Deploy();
        if (!WriteMap(made._map) || !WriteOob(made._oob, error) ||
            !WritePdt(pdt_source, made._pdt, error))
            return false;
        made._scenario = ComposeScenario();
        return error.empty();
    }

private:
    // ---- drawing numbers
    // Two draws never share one expression: the order in which a compiler evaluates arguments
    // and operands is its own, and the battle must come out the same from every compiler. Where
    // they did, the later one is drawn first, as the shipped battles were made.

    int Pick(int n) { return n <= 1 ? 0 : static_cast<int>(_random() % static_cast<uint32_t>(n)); }
    int Between(int low, int high) { return low + Pick(high - low + 1); }
    bool Chance(int percent) { return Pick(100) < percent; }
    template <class T>
    const T &OneOf(const std::vector<T> &list)
    {
        return list[static_cast<size_t>(Pick(static_cast<int>(list.size())))];
    }

    // ---- names

    std::string Surname()
    {
        static const std::vector<std::string> heads = {
            "Ash",   "Bar", "Bel",  "Brack", "Cal",  "Carr", "Dal",   "Dren", "Elm",  "Fen",
            "Gar",   "Hal", "Hob",  "Kel",   "Lang", "Lor",  "Mar",   "Mor",  "Nor",  "Pem",
            "Quill", "Rad", "Rook", "Sel",   "Stan", "Tal",  "Thorn", "Ud",   "Ves",  "Wal",
            "Wex",   "Yar", "Brim", "Cord",  "Dun",  "Frel", "Gorm",  "Harl", "Tarr", "Osk"};
        static const std::vector<std::string> tails = {
            "ford", "ley",   "wick",  "ton",  "mere",  "by",  "more", "well", "den",
            "ham",  "croft", "ridge", "wood", "stead", "ing", "cott", "rell", "vane"};
        const std::string &tail = OneOf(tails);
        return OneOf(heads) + tail;
    }

    std::string Given()
    {
        static const std::vector<std::string> given = {
            "Amos",  "Asa",    "Caleb", "Cyrus",    "Eben",   "Elias",  "Ezra",    "Gideon",
            "Hiram", "Ira",    "Jabez", "Jonas",    "Lemuel", "Linus",  "Micah",   "Obed",
            "Orrin", "Reuben", "Silas", "Thaddeus", "Uriah",  "Virgil", "Zebulon", "Ansel"};
        return OneOf(given);
    }

    // A name not used before in this battle.
    std::string Unique(std::string name)
    {
        std::string tried = name;
        for (int n = 2; _names.count(tried) != 0; ++n)
            tried = name + " " + std::to_string(n);
        _names.insert(tried);
        return tried;
    }

    static std::string Ordinal(int n)
    {
        const int last_two = n % 100;
        const char *suffix = "th";
        if (last_two < 11 || last_two > 13) {
            if (n % 10 == 1) suffix = "st";
            if (n % 10 == 2) suffix = "nd";
            if (n % 10 == 3) suffix = "rd";
        }
        return std::to_string(n) + suffix;
    }

    // ---- the map

    int Width() const { return _recipe._width; }
    int Height() const { return _recipe._height; }
    int Area() const { return Width() * Height(); }

    bool Step(HexCoord from, int direction, HexCoord &to) const
    {
        return _map.Neighbour(DirectionSet(direction), from._x, from._y, to);
    }

    void BuildMap()
    {
        _map.SetElevationScale(300, 20, 0);
        for (int x = 0; x < Width(); ++x)
            for (int y = 0; y < Height(); ++y)
                _map.SetTerrain(x, y, TerrainClear);
        BuildHills();
        BuildRiver();
        BuildTowns();
        BuildCover();
        BuildRoads();
        BuildCreeks();
        _title = _recipe._title.empty() ? "Battle of " + _river_name : _recipe._title;
        _map.SetTitle(_title.c_str());
        _made->_towns = static_cast<int>(_towns.size());
    }

    void BuildHills()
    {
        std::vector<int> level(static_cast<size_t>(Area()), 0);
        const int hills = std::max(3, Area() / 700);
        for (int h = 0; h < hills; ++h) {
            const int cx = Pick(Width());
            const int cy = Pick(Height());
            const int radius = Between(3, 10);
            const int height = Between(1, 3);
            for (int x = std::max(0, cx - radius); x <= std::min(Width() - 1, cx + radius); ++x) {
                for (int y = std::max(0, cy - radius); y <= std::min(Height() - 1, cy + radius);
                     ++y) {
                    const int d = HexDistance(cx, cy, x, y);
                    if (d > radius) continue;
                    // Rounded cone: full height in the inner third.
                    const int add = (height * (radius - d) * 3 + radius) / (radius * 2);
                    level[static_cast<size_t>(x * Height() + y)] += std::min(height, add);
                }
            }
        }
        for (int x = 0; x < Width(); ++x) {
            for (int y = 0; y < Height(); ++y) {
                const int l = std::min(6, 1 + level[static_cast<size_t>(x * Height() + y)]);
                _map.SetElevationLevel(x, y, l);
                if (l >= 5 && Chance(35)) _map.SetTerrain(x, y, TerrainRough);
            }
        }
    }

    // The river runs from the north edge to the south edge near the middle: one hex of Water.
    void BuildRiver()
    {
        const int low = Width() * 42 / 100;
        const int high = Width() * 58 / 100;
        HexCoord at(Between(low, high), 0);
        _river_name = Unique(Surname()) + " River";
        for (int guard = 0; guard < Height() * 4; ++guard) {
            _map.SetTerrain(at._x, at._y, TerrainWater);
            _map.SetElevationLevel(at._x, at._y, 0);
            _river.push_back(at);
            int direction = DirectionDown;
            const int roll = Pick(10);
            if (roll < 2 && at._x > low) direction = DirectionDownLeft;
            if (roll >= 8 && at._x < high) direction = DirectionDownRight;
            HexCoord next;
            if (!Step(at, direction, next)) break;
            at = next;
        }
        // The low ground beside the river: a little marsh.
        for (const HexCoord &hex : _river) {
            for (int d = DirectionUp; d < DirectionNone; d <<= 1) {
                HexCoord side;
                if (Step(hex, d, side) && _map.Terrain(side._x, side._y) == TerrainClear &&
                    Chance(8))
                    _map.SetTerrain(side._x, side._y, TerrainMarsh);
            }
        }
        const HexCoord mid = _river[_river.size() / 3];
        _map.Labels().Append(MapLabel(mid._x + 0.6, mid._y, 1, MapLabel::AlignStart,
                                      _river_name.c_str(), MapLabel::ColourBlue));
    }

    int RiverDistance(int x, int y) const
    {
        int best = 1 << 20;
        for (const HexCoord &hex : _river)
            best = std::min(best, HexDistance(hex._x, hex._y, x, y));
        return best;
    }

    void BuildTowns()
    {
        static const std::vector<std::string> endings = {"ville",     "burg",     " Mills",
                                                         " Crossing", " Station", "town"};
        const int wanted = std::max(4, Area() / 1500);
        const int spacing = std::max(8, static_cast<int>(std::sqrt(Area() / wanted)) * 2 / 3);
        for (int tries = 0; tries < wanted * 40 && static_cast<int>(_towns.size()) < wanted;
             ++tries) {
            const int row = Between(3, Height() - 4);
            const HexCoord centre(Between(3, Width() - 4), row);
            if (RiverDistance(centre._x, centre._y) < 3) continue;
            bool crowded = false;
            for (const Town &town : _towns)
                crowded = crowded || HexDistance(town._centre, centre) < spacing;
            if (crowded) continue;
            Town town;
            town._centre = centre;
            const std::string &ending = OneOf(endings);
            town._name = Unique(Surname() + ending);
            town._value = 10 * Between(2, 6);
            _map.SetTerrain(centre._x, centre._y, TerrainTown);
            for (int d = DirectionUp; d < DirectionNone; d <<= 1) {
                HexCoord side;
                if (Step(centre, d, side) && Chance(town._value) &&
                    _map.Terrain(side._x, side._y) != TerrainWater)
                    _map.SetTerrain(side._x, side._y, TerrainTown);
            }
            _map.Labels().Append(MapLabel(centre._x, centre._y - 0.8, town._value >= 40 ? 2 : 1,
                                          MapLabel::AlignCentre, town._name.c_str(), 0));
            _towns.push_back(town);
        }
    }

    // Forests as wandering blobs, fields and orchards as small blocks, a few quarries.
    void BuildCover()
    {
        auto paint = [&](int x, int y, int terrain) {
            if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
            const int now = _map.Terrain(x, y);
            if (now == TerrainClear || now == TerrainRough) _map.SetTerrain(x, y, terrain);
        };
        const int forests = std::max(4, Area() / 250);
        for (int f = 0; f < forests; ++f) {
            const int row = Pick(Height());
            HexCoord at(Pick(Width()), row);
            const int size = Between(6, 30);
            for (int i = 0; i < size; ++i) {
                paint(at._x, at._y, TerrainForest);
                HexCoord next;
                if (Step(at, 1 << Pick(6), next)) at = next;
            }
        }
        const int fields = std::max(3, Area() / 400);
        for (int f = 0; f < fields; ++f) {
            const int x0 = Pick(Width());
            const int y0 = Pick(Height());
            const int terrain = Chance(25) ? TerrainOrchard : TerrainField;
            const int w = terrain == TerrainOrchard ? 2 : Between(2, 4);
            const int h = terrain == TerrainOrchard ? 2 : Between(2, 3);
            for (int x = x0; x < x0 + w; ++x)
                for (int y = y0; y < y0 + h; ++y)
                    paint(x, y, terrain);
        }
        const int quarries = Area() / 4000;
        for (int q = 0; q < quarries; ++q) {
            const int row = Pick(Height());
            paint(Pick(Width()), row, TerrainBlocked);
        }
    }

    // A walk from one hex to another, each step the neighbour closest to the goal (now and then
    // the second closest, so that roads bend), never into Blocked ground.
    std::vector<HexCoord> Walk(HexCoord from, HexCoord to)
    {
        std::vector<HexCoord> path{from};
        HexCoord at = from;
        for (int guard = 0; guard < (Width() + Height()) * 3 && !(at == to); ++guard) {
            std::vector<std::pair<int, HexCoord>> next;
            for (int d = DirectionUp; d < DirectionNone; d <<= 1) {
                HexCoord n;
                if (!Step(at, d, n) || _map.Terrain(n._x, n._y) == TerrainBlocked) continue;
                next.emplace_back(HexDistance(n, to), n);
            }
            if (next.empty()) break;
            std::stable_sort(next.begin(), next.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            size_t choice = 0;
            if (next.size() > 1 && next[1].first == next[0].first && Chance(50)) choice = 1;
            at = next[choice].second;
            path.push_back(at);
        }
        return path;
    }

    // Lays a hexside feature along a walk; where it enters Water the hex gets a bridge (roads,
    // pike and rail) or becomes a ford (trails).
    void Lay(const std::vector<HexCoord> &path, int layer)
    {
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            DirectionSet d;
            d.FromNeighbour(path[i]._x, path[i]._y, path[i + 1]._x, path[i + 1]._y);
            if (!d.IsValid()) continue;
            // A side holds one feature of the road group: a pike or rail already there stays.
            bool taken = false;
            for (int k = LayerTrail; k <= LayerRail; ++k)
                taken = taken || _map.SideFeature(path[i]._x, path[i]._y, k).Contains(d);
            if (!taken) _map.SetFeatureMirrored(path[i]._x, path[i]._y, d, layer);
            if (layer == LayerTrail) continue;
            for (const size_t j : {i, i + 1}) {
                const HexCoord hex = path[j];
                if (_map.Terrain(hex._x, hex._y) != TerrainWater) continue;
                Bridge &bridge = _bridges[{hex._x, hex._y}];
                bridge._sides.Add(j == i ? d : d.Opposite());
                bridge._value = 200;
            }
        }
    }

    void BuildRoads()
    {
        // The pike from the middle of the west edge to the east edge, through the town closest
        // to the map's centre; both ends are the sides' arrival hexes.
        _west_entry = HexCoord(0, Between(Height() / 3, Height() * 2 / 3));
        _east_entry = HexCoord(Width() - 1, Between(Height() / 3, Height() * 2 / 3));
        for (HexCoord *entry : {&_west_entry, &_east_entry})
            if (_map.Terrain(entry->_x, entry->_y) == TerrainBlocked)
                _map.SetTerrain(entry->_x, entry->_y, TerrainClear);
        const HexCoord centre(Width() / 2, Height() / 2);
        size_t hub = 0;
        for (size_t t = 1; t < _towns.size(); ++t)
            if (HexDistance(_towns[t]._centre, centre) < HexDistance(_towns[hub]._centre, centre))
                hub = t;
        std::vector<HexCoord> pike = Walk(_west_entry, _towns[hub]._centre);
        const std::vector<HexCoord> east = Walk(_towns[hub]._centre, _east_entry);
        pike.insert(pike.end(), east.begin() + 1, east.end());
        Lay(pike, LayerPike);
        // Roads: every town joined to its nearest town already joined (a spanning tree grown from
        // the hub), so that every town can be reached.
        std::vector<bool> joined(_towns.size(), false);
        joined[hub] = true;
        for (size_t n = 1; n < _towns.size(); ++n) {
            int best = 1 << 20;
            size_t from = 0;
            size_t to = 0;
            for (size_t a = 0; a < _towns.size(); ++a) {
                if (!joined[a]) continue;
                for (size_t b = 0; b < _towns.size(); ++b) {
                    if (joined[b]) continue;
                    const int d = HexDistance(_towns[a]._centre, _towns[b]._centre);
                    if (d < best) {
                        best = d;
                        from = a;
                        to = b;
                    }
                }
            }
            joined[to] = true;
            Lay(Walk(_towns[from]._centre, _towns[to]._centre), LayerRoad);
        }
        // More crossings of the river: in every band of 40 rows, the closest pair of towns on
        // either bank is joined.
        const int river_x = _river[_river.size() / 2]._x;
        for (int band = 0; band < Height(); band += 40) {
            int best = 1 << 20;
            const Town *west = nullptr;
            const Town *east = nullptr;
            for (const Town &a : _towns) {
                if (a._centre._x >= river_x || a._centre._y < band || a._centre._y >= band + 40)
                    continue;
                for (const Town &b : _towns) {
                    if (b._centre._x <= river_x || b._centre._y < band - 10 ||
                        b._centre._y >= band + 50)
                        continue;
                    const int d = HexDistance(a._centre, b._centre);
                    if (d < best) {
                        best = d;
                        west = &a;
                        east = &b;
                    }
                }
            }
            if (west != nullptr) Lay(Walk(west->_centre, east->_centre), LayerRoad);
        }
        // A railway across the map, west to east.
        const int east_row = Pick(Height());
        Lay(Walk(HexCoord(0, Pick(Height())), HexCoord(Width() - 1, east_row)), LayerRail);
        // Farm trails from some towns out into the country; where one meets the river, a ford.
        for (const Town &town : _towns) {
            if (!Chance(50)) continue;
            const int down = Between(-12, 12);
            const int across = Between(-12, 12);
            const HexCoord end(std::clamp(town._centre._x + across, 0, Width() - 1),
                               std::clamp(town._centre._y + down, 0, Height() - 1));
            Lay(Walk(town._centre, end), LayerTrail);
        }
        _made->_bridges = static_cast<int>(_bridges.size());
    }

    // Creeks and streams run down hexsides, north to south, on the right side of a column.
    void BuildCreeks()
    {
        const int count = std::max(2, Area() / 2500);
        for (int c = 0; c < count; ++c) {
            const int layer = Chance(30) ? LayerCreek : LayerStream;
            int x = Pick(Width() - 1);
            const int y0 = Pick(Height());
            const int length = Between(6, 20);
            for (int y = y0; y < std::min(Height(), y0 + length); ++y) {
                if (_map.Terrain(x, y) == TerrainWater) break;
                // One side at a time: the mirror on the neighbour follows a single direction.
                _map.SetFeatureMirrored(x, y, DirectionSet(DirectionUpRight), layer);
                _map.SetFeatureMirrored(x, y, DirectionSet(DirectionDownRight), layer);
                if (Chance(15) && x + 1 < Width() - 1) ++x;
            }
        }
    }

    bool WriteMap(std::string &text) const
    {
        std::ostringstream out;
        if (!_map.Write(out)) return false;
        text = out.str();
        return true;
    }

    // ---- the armies

    struct Node
    {
        char _token = 'U'; // A C D B L U S
        std::string _line; // fields after the token and the name
        std::string _name;
        std::vector<Node> _children;
        // Placement: combat units and leaders stand where their formation stands.
        int _arm = -1;
    };

    struct Town
    {
        HexCoord _centre;
        std::string _name;
        int _value = 0;
    };

    std::string LeaderLine(int grade)
    {
        const int command = std::min(4, Between(1, 3) + (grade >= 2 ? 1 : 0));
        return std::to_string(command) + " " + std::to_string(Between(1, 4)) + " 0";
    }

    Node Leader(const char *rank, int grade)
    {
        Node leader;
        leader._token = 'L';
        leader._line = LeaderLine(grade);
        const std::string surname = Surname();
        const std::string given = Given();
        leader._name = Unique(std::string(rank) + " " + given + " " + surname);
        return leader;
    }

    Node Unit(int side, int arm)
    {
        Node unit;
        unit._arm = arm;
        const int art = side * 3;
        if (arm == ArmInfantry) {
            const char weapon = Chance(80) ? 'R' : (Chance(50) ? 'S' : 'M');
            const int quality = Between(2, 4);
            const int men = 10 * Between(25, 55);
            unit._line = std::to_string(men) + " " + std::to_string(quality) + " I " + weapon +
                         " 0 " + std::to_string(art + 1);
            unit._name = Unique(Ordinal(++_regiments[side]) + " Infantry");
        } else if (arm == ArmCavalry) {
            const int quality = Between(2, 4);
            const int men = 10 * Between(20, 40);
            unit._line = std::to_string(men) + " " + std::to_string(quality) + " C C 0 " +
                         std::to_string(art + 3);
            unit._name = Unique(Ordinal(++_troops[side]) + " Cavalry");
        } else {
            // Art variant 5 is a row of spiked guns: the Confederate batteries take 7.
            const char *const kind = Chance(50) ? "N" : "X";
            const int quality = Between(2, 4);
            const int guns = Between(4, 6);
            unit._line = std::to_string(guns) + " " + std::to_string(quality) + " A " + kind +
                         " 0 " + (side == 0 ? "2" : "7");
            unit._name = Unique(Surname() + "'s Battery");
        }
        return unit;
    }

    Node Wagon(const std::string &name, int supplies)
    {
        Node wagon;
        wagon._token = 'S';
        wagon._line = std::to_string(supplies) + " 0";
        wagon._name = Unique(name);
        return wagon;
    }

    static int CountCounters(const Node &node)
    {
        int n = node._token == 'L' || node._token == 'U' || node._token == 'S' ? 1 : 0;
        for (const Node &child : node._children)
            n += CountCounters(child);
        return n;
    }

    // Corps of up to three divisions of up to three brigades, added until the side has its
    // counters (its army wagon counted).
    void BuildArmies()
    {
        static const std::array<const char *, 2> army_names = {"Army of the ", "Army of "};
        for (int side = 0; side < 2; ++side) {
            Node army;
            army._token = 'A';
            army._name = Unique(army_names[static_cast<size_t>(side)] + Surname());
            army._children.push_back(Leader("Gen.", 3));
            const int target = _recipe._counters_per_side - 1;
            int corps_number = 0;
            while (CountCounters(army) < target) {
                Node corps;
                corps._token = 'C';
                corps._name = Unique(Ordinal(++corps_number) + " Corps");
                corps._children.push_back(Leader("Gen.", 2));
                corps._children.push_back(Unit(side, ArmCavalry));
                corps._children.push_back(Wagon(corps._name + " Train", 400));
                for (int d = 0; d < 3 && CountCounters(army) + CountCounters(corps) < target; ++d) {
                    Node division;
                    division._token = 'D';
                    division._name = Unique(Surname() + "'s Division");
                    division._children.push_back(Leader("Gen.", 1));
                    division._children.push_back(Unit(side, ArmArtillery));
                    for (int b = 0; b < 3 && CountCounters(army) + CountCounters(corps) +
                                                     CountCounters(division) <
                                                 target;
                         ++b) {
                        Node brigade;
                        brigade._token = 'B';
                        brigade._children.push_back(Leader("Col.", 0));
                        brigade._name = Unique(brigade._children[0]._name.substr(
                                                   brigade._children[0]._name.rfind(' ') + 1) +
                                               "'s Brigade");
                        const int regiments = Between(3, 5);
                        for (int r = 0; r < regiments; ++r)
                            brigade._children.push_back(Unit(side, ArmInfantry));
                        division._children.push_back(brigade);
                    }
                    corps._children.push_back(division);
                }
                army._children.push_back(corps);
            }
            _armies[static_cast<size_t>(side)] = army;
        }
    }

    static void WriteNode(std::ostringstream &out, const Node &node, int depth)
    {
        const std::string tabs(static_cast<size_t>(depth), '\t');
        out << tabs << node._token;
        if (!node._line.empty()) out << ' ' << node._line;
        out << ' ' << node._name << '\n';
        if (node._children.empty() && node._token != 'A' && node._token != 'C' &&
            node._token != 'D' && node._token != 'B')
            return;
        out << tabs << "Begin\n";
        for (const Node &child : node._children)
            WriteNode(out, child, depth + 1);
        out << tabs << "End\n";
    }

    // Composed as text, then read and written by the engine's order of battle.
    bool WriteOob(std::string &text, std::string &error)
    {
        static const std::array<const char *, 2> sides = {"Union", "Confederate"};
        static const std::array<const char *, 2> wagons = {"Union Supply Wagon",
                                                           "Rebel Supply Wagon"};
        std::ostringstream out;
        out << "3\n";
        for (int side = 0; side < 2; ++side) {
            std::ostringstream item;
            WriteNode(item, _armies[static_cast<size_t>(side)], 0);
            out << sides[static_cast<size_t>(side)] << ' ' << item.str();
            out << sides[static_cast<size_t>(side)] << " S 800 0 "
                << wagons[static_cast<size_t>(side)] << '\n';
        }
        OB ob;
        std::istringstream in(out.str());
        std::ostringstream written;
        if (!ob.Read(in) || !ob.Write(written)) {
            error = "the made order of battle does not read";
            return false;
        }
        text = written.str();
        return true;
    }

    bool WritePdt(const std::string &source, std::string &text, std::string &error) const
    {
        Pdata pdata;
        std::istringstream in(source);
        if (!pdata.Read(in)) {
            error = "the parameter data to copy does not read";
            return false;
        }
        pdata._param_title = (_title + " Rules").c_str();
        // Fair weather all day: the source's weather list is dated for its own battle.
        pdata._weather_list = List<WeatherData>();
        std::ostringstream out;
        if (!pdata.Write(out)) {
            error = "the parameter data could not be written";
            return false;
        }
        text = out.str();
        return true;
    }

    // ---- deployment

    struct Placed
    {
        std::string _path;
        HexCoord _hex;
        int _facing = 0;
        unsigned _flags = 0;
        int _strength = 0;
    };

    bool Free(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= Width() || y >= Height()) return false;
        const int terrain = _map.Terrain(x, y);
        return terrain != TerrainBlocked && terrain != TerrainWater && _occupied.count({x, y}) == 0;
    }

    // The free hex nearest the wanted one, scanning rings outwards; the side's own half first.
    HexCoord NearestFree(HexCoord want) const
    {
        want._x = std::clamp(want._x, 0, Width() - 1);
        want._y = std::clamp(want._y, 0, Height() - 1);
        for (int r = 0; r < std::max(Width(), Height()); ++r) {
            for (int x = want._x - r; x <= want._x + r; ++x) {
                for (int y = want._y - r; y <= want._y + r; ++y) {
                    if (HexDistance(want._x, want._y, x, y) == r && Free(x, y))
                        return HexCoord(x, y);
                }
            }
        }
        return HexCoord(-1, -1);
    }

    static int FieldsOf(const std::string &line, int index)
    {
        std::istringstream in(line);
        std::string word;
        for (int i = 0; i <= index; ++i)
            in >> word;
        return std::atoi(word.c_str());
    }

    void Put(int side, const std::string &path, const Node &node, HexCoord hex, bool arriving)
    {
        Placed placed;
        placed._path = path;
        placed._hex = hex;
        placed._facing = side == 0 ? DirectionUpRight : DirectionUpLeft;
        placed._strength = FieldsOf(node._line, 0);
        if (node._token == 'S' || node._arm == ArmCavalry || (arriving && node._arm == ArmInfantry))
            placed._flags |= CounterColumn;
        auto &list =
            arriving ? _arrival[static_cast<size_t>(side)] : _placed[static_cast<size_t>(side)];
        list.push_back(placed);
        if (node._token == 'U') ++_made->_units[static_cast<size_t>(side)];
        if (node._token == 'U' && (node._arm == ArmInfantry || node._arm == ArmCavalry))
            _men[static_cast<size_t>(side)] += placed._strength;
        if (arriving)
            ++_made->_arriving[static_cast<size_t>(side)];
        else
            ++_made->_on_map[static_cast<size_t>(side)];
    }

    // Whether the field is the whole map: fronts at three and seven tenths of the width, lines
    // along its whole height. A larger map's armies would spend the battle marching to meet, and
    // meet thinly spread along miles of front.
    bool WholeMapField() const { return Width() <= FieldLimit && Height() <= FieldLimit; }

    // The column of a side's first line.
    int FrontColumn(int side) const
    {
        if (WholeMapField()) return side == 0 ? Width() * 30 / 100 : Width() * 70 / 100;
        const int middle = Width() / 2;
        return side == 0 ? middle - FrontGap / 2 : middle + FrontGap / 2;
    }

    // The rows the lines run along, the last one excluded: the whole map but a margin of two, or
    // the band about the middle.
    int FirstFrontRow() const
    {
        return WholeMapField() ? 2 : std::max(2, (Height() - FrontRows) / 2);
    }
    int EndFrontRow() const
    {
        return WholeMapField() ? Height() - 2 : std::min(Height() - 2, FirstFrontRow() + FrontRows);
    }

    // Brigades stand in lines running north to south, the first line at the front; each unit
    // has a hex of its own and the leaders stand with a unit of their formation. The side's
    // last brigade arrives later by the pike.
    void Deploy()
    {
        for (int side = 0; side < 2; ++side) {
            const Node &army = _armies[static_cast<size_t>(side)];
            const std::string army_path = std::to_string(side * 2 + 1);
            const int rear = side == 0 ? -1 : 1;
            const int front = FrontColumn(side);
            int line = 0;
            const int first_row = FirstFrontRow();
            int y = first_row;
            HexCoord last_hex(front, Height() / 2);
            // The last brigade of the last division of the last corps is the arrival.
            const Node *arrival = nullptr;
            for (const Node &corps : army._children)
                for (const Node &division : corps._children)
                    for (const Node &brigade : division._children)
                        if (brigade._token == 'B') arrival = &brigade;
            auto brigade_slot = [&](int size) {
                if (y + size >= EndFrontRow()) {
                    ++line;
                    y = first_row + (line % 2) * 2;
                }
                const HexCoord slot(front + rear * line * 3, y);
                y += size + 1;
                return slot;
            };
            auto place_group = [&](const Node &group, const std::string &path, HexCoord start,
                                   bool arriving) {
                HexCoord first(-1, -1);
                int row = 0;
                for (size_t c = 0; c < group._children.size(); ++c) {
                    const Node &child = group._children[c];
                    const std::string child_path = path + "." + std::to_string(c + 1);
                    if (child._token != 'U') continue;
                    HexCoord hex =
                        arriving ? start : NearestFree(HexCoord(start._x, start._y + row));
                    if (!arriving) _occupied.insert({hex._x, hex._y});
                    ++row;
                    if (first._x < 0) first = hex;
                    Put(side, child_path, child, hex, arriving);
                }
                if (first._x < 0) first = arriving ? start : NearestFree(start);
                for (size_t c = 0; c < group._children.size(); ++c) {
                    if (group._children[c]._token != 'L') continue;
                    Put(side, path + "." + std::to_string(c + 1), group._children[c], first,
                        arriving);
                }
                return first;
            };
            for (size_t ci = 0; ci < army._children.size(); ++ci) {
                const Node &corps = army._children[ci];
                if (corps._token != 'C') continue;
                const std::string corps_path = army_path + "." + std::to_string(ci + 1);
                HexCoord corps_first(-1, -1);
                for (size_t di = 0; di < corps._children.size(); ++di) {
                    const Node &division = corps._children[di];
                    if (division._token != 'D') continue;
                    const std::string division_path = corps_path + "." + std::to_string(di + 1);
                    HexCoord division_first(-1, -1);
                    for (size_t bi = 0; bi < division._children.size(); ++bi) {
                        const Node &brigade = division._children[bi];
                        if (brigade._token != 'B') continue;
                        const std::string path = division_path + "." + std::to_string(bi + 1);
                        if (&brigade == arrival) {
                            place_group(brigade, path, side == 0 ? _west_entry : _east_entry, true);
                            continue;
                        }
                        const int size = static_cast<int>(brigade._children.size()) - 1;
                        const HexCoord first =
                            place_group(brigade, path, brigade_slot(size), false);
                        if (division_first._x < 0) division_first = first;
                        last_hex = first;
                    }
                    if (division_first._x < 0) division_first = NearestFree(last_hex);
                    // The division's battery and general stand with its first brigade.
                    HexCoord battery_at(division_first._x - rear, division_first._y);
                    for (size_t c = 0; c < division._children.size(); ++c) {
                        const Node &child = division._children[c];
                        const std::string path = division_path + "." + std::to_string(c + 1);
                        if (child._token == 'U') {
                            const HexCoord hex = NearestFree(battery_at);
                            _occupied.insert({hex._x, hex._y});
                            Put(side, path, child, hex, false);
                        } else if (child._token == 'L') {
                            Put(side, path, child, division_first, false);
                        }
                    }
                    if (corps_first._x < 0) corps_first = division_first;
                }
                if (corps_first._x < 0) corps_first = NearestFree(last_hex);
                // Cavalry on the flank, the train behind the lines, the general with his first
                // division.
                for (size_t c = 0; c < corps._children.size(); ++c) {
                    const Node &child = corps._children[c];
                    const std::string path = corps_path + "." + std::to_string(c + 1);
                    if (child._token == 'U') {
                        const HexCoord hex = NearestFree(brigade_slot(1));
                        _occupied.insert({hex._x, hex._y});
                        Put(side, path, child, hex, false);
                    } else if (child._token == 'S') {
                        const HexCoord hex =
                            NearestFree(HexCoord(front + rear * (line * 3 + 4), corps_first._y));
                        _occupied.insert({hex._x, hex._y});
                        Put(side, path, child, hex, false);
                    } else if (child._token == 'L') {
                        Put(side, path, child, corps_first, false);
                    }
                }
            }
            // The army's general and its wagon at the rear of the middle.
            const HexCoord rear_hex =
                NearestFree(HexCoord(front + rear * (line * 3 + 6), Height() / 2));
            _occupied.insert({rear_hex._x, rear_hex._y});
            Put(side, army_path + ".1", army._children[0], rear_hex, false);
            Node wagon;
            wagon._token = 'S';
            wagon._line = "800 0";
            Put(side, std::to_string(side * 2 + 2), wagon, rear_hex, false);
        }
    }

    // ---- the scenario

    int TownOwner(const Town &town) const { return town._centre._x < Width() / 2 ? 0 : 1; }

    // Whether the town is an objective of the battle: every town, but where the fronts are drawn
    // together on a wide map, only those between them and as far again behind each (the ground
    // the armies fight over); the towns beyond stay on the map but score nothing, so that the
    // sides march at each other rather than at towns far on their flanks.
    bool IsObjective(const Town &town) const
    {
        if (WholeMapField()) return true;
        const HexCoord at = town._centre;
        return at._x >= FrontColumn(0) - ObjectiveReach &&
               at._x <= FrontColumn(1) + ObjectiveReach && at._y >= FirstFrontRow() &&
               at._y < EndFrontRow();
    }

    // A town is worth as many points as the loss of a share of the smaller army, so that taking
    // towns weighs against the men lost (25 men lost are 10 points): 20 to 60 points for every
    // 2,500 men.
    int TownPoints(const Town &town) const
    {
        const long men = std::min(_men[0], _men[1]);
        return town._value * static_cast<int>(std::max(1L, men / 2500));
    }

    // The score counts the first side's towns from the start, so the levels are set around that
    // starting score: holding what each side holds is a Draw, taking half the second side's town
    // points a Minor Victory and all of them a Major Victory; losing as much a defeat.
    std::string VictoryLevels() const
    {
        int start = 0;
        int defended = 0;
        for (const Town &town : _towns) {
            if (IsObjective(town)) (TownOwner(town) == 0 ? start : defended) += TownPoints(town);
        }
        // A Draw needs room on both sides of the start, even without towns to take.
        defended = std::max(defended, 20);
        return std::to_string(start - defended) + ' ' + std::to_string(start - defended / 2) + ' ' +
               std::to_string(start + defended / 2) + ' ' + std::to_string(start + defended);
    }

    std::string ComposeScenario()
    {
        std::ostringstream out;
        out << "19\n" << _title << '\n';
        const std::string day = "1863 6 " + std::to_string(Between(1, 28));
        _start_date = day + " 6 0";
        _arrival_date = day + " 6 40";
        out << _start_date << " 0 0 1 " << _recipe._last_turn << '\n';
        out << "10 20 30 0 5\n10 20 30 0 5\n";
        out << VictoryLevels() << '\n';
        // The first side attacks, the second defends.
        out << "3 1 0 0 " << DefaultOptions << " 0 0\n";
        out << 40 * _recipe._counters_per_side / 10 << ' ' << 40 * _recipe._counters_per_side / 10
            << '\n';
        out << _recipe._name << ".map\n" << _recipe._name << ".oob\n" << _recipe._name << ".pdt\n";
        out << "0 0 0 0 0 0 0 0 0 0 0 0\n1 1 1 1\n";
        for (int side = 0; side < 2; ++side) {
            for (const Placed &placed : _placed[static_cast<size_t>(side)]) {
                out << "1 " << placed._path << ' ' << placed._facing << ' ' << placed._facing << ' '
                    << placed._strength << " 0 0 " << placed._flags << " 0 " << placed._hex._x
                    << ' ' << placed._hex._y << '\n';
            }
        }
        // The arrivals: the third turn, on the pike at the side's own map edge.
        for (int side = 0; side < 2; ++side) {
            const auto &arrival = _arrival[static_cast<size_t>(side)];
            if (arrival.empty()) continue;
            const HexCoord hex = arrival.front()._hex;
            out << "2 " << _arrival_date << " 100 0 0 " << hex._x << ' ' << hex._y << ' '
                << arrival.size() << '\n';
            for (const Placed &placed : arrival)
                out << "    " << placed._path << ' ' << placed._facing << ' ' << placed._facing
                    << ' ' << placed._strength << " 0 0 " << placed._flags << " 0\n";
            out << "    0\n";
        }
        for (const Town &town : _towns) {
            if (!IsObjective(town)) continue;
            out << "7 " << town._centre._x << ' ' << town._centre._y << ' ' << TownPoints(town)
                << ' ' << TownOwner(town) << '\n';
        }
        for (const auto &[hex, bridge] : _bridges)
            out << "11 " << hex.first << ' ' << hex.second << ' ' << bridge._sides.Value() << ' '
                << bridge._value << '\n';
        out << "0\n1 0\n";
        // One script: every corps of the first side marches on the enemy town nearest its
        // general, every corps of the second holds its own nearest town.
        std::vector<std::string> entries;
        for (int side = 0; side < 2; ++side) {
            const Node &army = _armies[static_cast<size_t>(side)];
            for (size_t ci = 0; ci < army._children.size(); ++ci) {
                if (army._children[ci]._token != 'C') continue;
                const std::string path =
                    std::to_string(side * 2 + 1) + "." + std::to_string(ci + 1);
                HexCoord at(-1, -1);
                for (const Placed &placed : _placed[static_cast<size_t>(side)])
                    if (placed._path == path + ".1") at = placed._hex;
                if (at._x < 0) continue;
                const Town *goal = nullptr;
                for (const Town &town : _towns) {
                    if (TownOwner(town) != 1 || !IsObjective(town)) continue;
                    if (goal == nullptr ||
                        HexDistance(town._centre, at) < HexDistance(goal->_centre, at))
                        goal = &town;
                }
                if (goal == nullptr) continue;
                entries.push_back(
                    path + " " + _start_date + " " + std::to_string(goal->_centre._x) + " " +
                    std::to_string(goal->_centre._y) + " " + std::to_string(side == 0 ? 3 : 1));
            }
        }
        out << entries.size() << " Generated plan\n";
        for (const std::string &entry : entries)
            out << entry << '\n';
        return out.str();
    }

    Recipe _recipe;
    std::mt19937 _random;
    Map _map;
    Made *_made = nullptr;
    std::string _title;
    std::string _river_name;
    std::vector<HexCoord> _river;
    std::vector<Town> _towns;
    std::map<std::pair<int, int>, Bridge> _bridges;
    std::set<std::string> _names;
    std::set<std::pair<int, int>> _occupied;
    std::array<Node, 2> _armies;
    std::array<std::vector<Placed>, 2> _placed;
    std::array<std::vector<Placed>, 2> _arrival;
    std::array<int, 2> _regiments{};
    std::array<int, 2> _troops{};
    std::array<long, 2> _men{}; // infantry and cavalry men, arrivals included
    HexCoord _west_entry;
    HexCoord _east_entry;
    std::string _start_date;
    std::string _arrival_date;
};

// Reads the composed scenario text the way a scenario is read, with the current folder as the
// game folder holding the made files, and answers the engine's own writing of it. A message box
// or a failed read is an error: a made battle must read cleanly.
inline bool CanonicalScenario(const std::string &text, std::string &written, std::string &error)
{
    std::string boxes;
    SetMessageBoxHook([&boxes](const char *message, const char *, int) {
        boxes += message;
        boxes += '\n';
        return IDOK;
    });
    _read_error = false;
    auto engine = std::make_unique<Scenario>();
    std::istringstream in(text);
    const bool read = engine->Units::Read(in, true);
    SetMessageBoxHook(nullptr);
    if (!read || _read_error || !boxes.empty()) {
        error = "the made scenario does not read back: " + boxes;
        return false;
    }
    std::ostringstream out;
    if (!engine->Units::Write(out)) {
        error = "the made scenario could not be written";
        return false;
    }
    written = out.str();
    return true;
}

// The sample battle's parameter data in a game folder: the rules a made battle takes.
constexpr const char *RulesSource = "Data/harrow.pdt";

// Makes the battle into the game folder that is the current folder: the parameter data named by
// `rules` (by default the sample battle's there) is the rules' source; the map, order of battle,
// parameter data and the scenario, as the engine writes it back, go beside the shipped files under
// the recipe's name.
inline bool MakeIntoCurrentFolder(const Recipe &recipe, Made &made, std::string &scenario,
                                  std::string &error, const std::string &rules = RulesSource)
{
    std::ifstream pdt(rules, std::ios::binary);
    if (!pdt) {
        error = "cannot read " + rules;
        return false;
    }
    std::ostringstream source;
    source << pdt.rdbuf();
    Maker maker(recipe);
    if (!maker.Make(source.str(), made, error)) return false;
    const auto write = [&recipe](const std::string &folder, const char *extension,
                                 const std::string &text) {
        std::ofstream out(folder + "/" + recipe._name + extension, std::ios::binary);
        out << text;
        return out.good();
    };
    if (!write("Maps", ".map", made._map) || !write("OOBs", ".oob", made._oob) ||
        !write("Data", ".pdt", made._pdt)) {
        error = "cannot write the made files";
        return false;
    }
    if (!CanonicalScenario(made._scenario, scenario, error)) return false;
    if (!write("Scenarios", ".scn", scenario)) {
        error = "cannot write the made scenario";
        return false;
    }
    return true;
}

} // namespace battle_maker
