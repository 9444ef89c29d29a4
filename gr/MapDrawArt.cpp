// The terrain art of the map view: loading the sheets and their alternatives, and the sprite
// conventions every terrain drawing shares (scaling by level, the per-hex variant, the shading
// row).

#include "common/addons/lib/Logging.h"
#include "common/platform/BmpFormat.h"
#include "common/platform/FilePath.h"
#include "common/vulm/lib/Bitmap.h"
#include "common/vulm/lib/Dib.h"
#include "gr/MapDraw.h"
#include "src/Base/Map.h"

#include <QtEndian>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <unordered_set>

namespace {

constexpr int DrawShift = 31;
constexpr int TrueColourBits = 24;
constexpr int BytesPerPixel = 3; // of a true-colour file
constexpr QRgb RgbBits = 0x00FFFFFFu;
constexpr QRgb OpaqueAlpha = 0xFF000000u;

// The Fetching scopes alive: the view draws on the window's thread alone.
int FetchingDepth = 0;
// The parts asked for in the current scopes, by sheet and part: a cell drawn on many hexes is
// asked for once. Two parts that share a number only lose one asking.
std::unordered_set<std::uint64_t> Fetched;

// The file's bytes a part of the sheet is read from: its rows, from its last one up, whole rows
// of the sheet between them.
struct PartSpan
{
    const unsigned char *_at;
    std::size_t _length;
};
PartSpan SpanOf(const BmpRows &rows, const XCRect &rect)
{
    const std::int64_t stride = rows._row_bytes;
    return {rows._bits + (rows._height - rect._bottom) * stride +
                static_cast<std::ptrdiff_t>(rect._left) * BytesPerPixel,
            static_cast<std::size_t>((rect.Height() - 1) * stride) +
                static_cast<std::size_t>(rect.Width()) * BytesPerPixel};
}

// Sides and places fit 16 bits each: the reader refuses larger pictures.
std::uint64_t PartKey(const XCRect &rect)
{
    return static_cast<std::uint64_t>(rect._left) << 48 |
           static_cast<std::uint64_t>(rect._top) << 32 |
           static_cast<std::uint64_t>(rect.Width()) << 16 |
           static_cast<std::uint64_t>(rect.Height());
}

// The sheet of a group that serves a level, and how its sizes and places relate to the
// reference scale: -1 halved, 0 as given, +1 doubled. Other levels act as level 1.
struct LevelSheet
{
    std::size_t _index;
    int _scaling;
};
constexpr LevelSheet SheetOfLevel(int level)
{
    switch (level) {
    case 0:
    case 3:
        return {0, -1};
    case 2:
        return {2, +1};
    default:
        return {1, 0};
    }
}

constexpr int AtScaling(int v, int scaling)
{
    return scaling < 0 ? v / 2 : (scaling > 0 ? v * 2 : v);
}

// A row of a true-colour file as the one-pass picture holds it: the transparent colour 0, every
// other pixel opaque. Each pixel but the last is read as four bytes (the fourth, the next
// pixel's, masked off): the last row of the file may end the mapping. Four pixels at a time where
// sixteen bytes lie within the row: converting is a large part of a first picture at the oblique
// levels.
void ConvertRow(const unsigned char *in, QRgb *out, int width, QRgb key)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i rgb_bits = _mm_set1_epi32(static_cast<int>(RgbBits));
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(OpaqueAlpha));
    const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
    // Sixteen bytes read from pixel x end within the row's 3 x width while x + 6 <= width.
    for (; x + 6 <= width; x += 4) {
        const __m128i bytes = _mm_loadu_si128(
            reinterpret_cast<const __m128i *>(in + static_cast<std::ptrdiff_t>(x) * BytesPerPixel));
        // Pixel i starts at byte 3 i: each shifted down to the bottom lane, the four gathered.
        const __m128i first = _mm_unpacklo_epi32(bytes, _mm_srli_si128(bytes, 3));
        const __m128i second =
            _mm_unpacklo_epi32(_mm_srli_si128(bytes, 6), _mm_srli_si128(bytes, 9));
        const __m128i rgb = _mm_and_si128(_mm_unpacklo_epi64(first, second), rgb_bits);
        const __m128i transparent = _mm_cmpeq_epi32(rgb, keys);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x),
                         _mm_andnot_si128(transparent, _mm_or_si128(rgb, alpha)));
    }
#endif
    in += static_cast<std::ptrdiff_t>(x) * BytesPerPixel;
    for (; x + 1 < width; ++x, in += BytesPerPixel) {
        std::uint32_t bytes = 0;
        std::memcpy(&bytes, in, sizeof bytes);
        const QRgb rgb = qFromLittleEndian(bytes) & RgbBits;
        out[x] = rgb == key ? 0 : OpaqueAlpha | rgb;
    }
    if (x >= width) return;
    const QRgb rgb = QRgb{in[2]} << 16 | QRgb{in[1]} << 8 | QRgb{in[0]};
    out[x] = rgb == key ? 0 : OpaqueAlpha | rgb;
}

// The first pixel of the row from x on that is opaque (with opaque false: transparent, 0);
// width if none.
int NextOf(const QRgb *row, int x, int width, bool opaque)
{
#if defined(__SSE2__)
    // Four pixels at a time while all four are alike.
    const int alike = opaque ? 0xFFFF : 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(pixels, _mm_setzero_si128())) != alike) break;
    }
#endif
    while (x < width && (row[x] != 0) != opaque)
        ++x;
    return x;
}

// The buffer art rows are read into, shared by every sheet (drawing runs on one thread): taken
// from the system once, its pages are not asked for again at every change of level.
std::vector<unsigned char> &ReadBuffer()
{
    static std::vector<unsigned char> buffer;
    // A megabyte holds a band of a few hundred rows of the widest sheet, and any part's row.
    constexpr std::size_t Size = std::size_t{1} << 20;
    if (buffer.size() != Size) buffer.assign(Size, 0);
    return buffer;
}

std::uint32_t DrawOf(RandomSC &random)
{
    // A fraction of the generator is a 31-bit draw over 2^31: the draw itself, exactly.
    return random.NextDraw();
}

} // namespace

std::size_t ArtArena::HeldBytes() const
{
    std::size_t bytes = 0;
    for (const HugePageMemory &block : _blocks)
        bytes += block.Size();
    return bytes;
}

unsigned char *ArtArena::Take(std::size_t bytes)
{
    // Whole cache lines: rows of one part never share a line with another part.
    constexpr std::size_t Alignment = 64;
    bytes = (bytes + Alignment - 1) / Alignment * Alignment;
    while (_current < _blocks.size() && _blocks[_current].Size() - _used < bytes) {
        ++_current;
        _used = 0;
    }
    if (_current == _blocks.size()) {
        // Taken from the system as the parts are written.
        HugePageMemory block(std::max(bytes, BlockBytes));
        if (block.Data() == nullptr) throw std::bad_alloc();
        _blocks.push_back(std::move(block));
        _used = 0;
    }
    unsigned char *at = _blocks[_current].Data() + _used;
    _used += bytes;
    _taken += bytes;
    return at;
}

void ArtArena::Empty()
{
    ++_generation;
    _current = 0;
    _used = 0;
    _taken = 0;
    std::size_t kept = 0;
    std::size_t keep = 0;
    while (keep < _blocks.size() && kept + _blocks[keep].Size() <= KeptBytes)
        kept += _blocks[keep++].Size();
    _blocks.erase(_blocks.begin() + static_cast<std::ptrdiff_t>(keep), _blocks.end());
}

ArtSheet::ArtSheet(const std::string &name, ArtArena *arena)
    : _arena(arena)
{
    const std::string path = std::string(MapArtFolder) + name;
    // The picture reader's check of the file, with its log line, now; the reading waits.
    if (Dib::CanOpen(path.c_str())) _path = path;
}

ArtSheet::~ArtSheet() = default;
ArtSheet::ArtSheet(ArtSheet &&) noexcept = default;
ArtSheet &ArtSheet::operator=(ArtSheet &&) noexcept = default;

std::unique_ptr<XCBitmap> ArtSheet::Convert(const std::string &path)
{
    const Dib dib(path.c_str());
    auto bitmap = std::make_unique<XCBitmap>(dib, nullptr);
    if (bitmap->IsNull()) return nullptr;
    return bitmap;
}

const XCBitmap *ArtSheet::Get() const
{
    if (_bitmap != nullptr || _unreadable || _path.empty()) return _bitmap.get();
    _bitmap = Convert(_path);
    // A file that is no picture would otherwise be read again for every sprite drawn from it.
    if (_bitmap == nullptr) _unreadable = true;
    return _bitmap.get();
}

bool ArtSheet::MapFile() const
{
    if (_mapping_tried) return _by_parts;
    _mapping_tried = true;
    // The art is true colour; a sheet of another depth, or a file the mapping refuses, draws
    // through its bitmap, which reads it as the picture reader does.
    _by_parts = !_path.empty() && _file.Open(_path) && _file.Rows()._bit_count == TrueColourBits;
    if (_by_parts) {
        // Pixel (0, 0), the transparent colour, starts the file's last row.
        const BmpRows &rows = _file.Rows();
        unsigned char corner[BytesPerPixel] = {};
        _by_parts =
            _file.Read(rows._bits + (rows._height - 1) * rows._row_bytes, sizeof corner, corner);
        _transparent = qRgb(corner[2], corner[1], corner[0]) & RgbBits;
    }
    if (!_by_parts) _file.Close();
    return _by_parts;
}

void ArtSheet::Prepare() const
{
    (void)MapFile();
}

void ArtSheet::PrepareReading()
{
    (void)ReadBuffer();
}

bool ArtSheet::IsCurrent(const Part &part) const
{
    if (part._picture.isNull()) return false;
    return _arena == nullptr || part._generation == _arena->Generation();
}

ArtSheet::Part ArtSheet::Make(const XCRect &rect) const
{
    const BmpRows &rows = _file.Rows();
    const int width = rect.Width();
    const int height = rect.Height();
    Part part;
    if (_arena != nullptr) {
        part._picture = QImage(
            _arena->Take(static_cast<std::size_t>(width) * height * sizeof(QRgb)), width, height,
            width * static_cast<int>(sizeof(QRgb)), QImage::Format_ARGB32_Premultiplied);
        part._generation = _arena->Generation();
    } else {
        part._picture = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    }
    if (part._picture.isNull()) return part;
    // The file keeps its rows bottom first: the part's rows are read from its last row up, a
    // band of whole file rows at a time into the shared buffer (by the system's read: a level's
    // first picture needs hundreds of pages of its files, and a page first read through the
    // mapping costs several times its copy where a virtual machine keeps the page tables).
    std::vector<unsigned char> &buffer = ReadBuffer();
    const std::int64_t stride = rows._row_bytes;
    const unsigned char *last = SpanOf(rows, rect)._at;
    const auto row_bytes = static_cast<std::size_t>(width) * BytesPerPixel;
    // The reader refuses pictures wider than 16 bits, so that a row fits the buffer.
    const int band = static_cast<int>(std::min<std::int64_t>(
        height, static_cast<std::int64_t>(buffer.size() - row_bytes) / stride + 1));
    for (int i = 0; i < height; i += band) {
        const int rows_read = std::min(band, height - i);
        const unsigned char *at = last + i * stride;
        const std::size_t length = static_cast<std::size_t>((rows_read - 1) * stride) + row_bytes;
        // Rows that must come from the disk: the arena's owner has the rest of its drawing's
        // art asked for first, so that their reads wait together rather than one by one.
        bool read = _file.ReadCached(at, length, buffer.data());
        if (!read) {
            if (_arena != nullptr) _arena->Missed();
            read = _file.Read(at, length, buffer.data());
        }
        if (!read) {
            // A file cut short since it was opened: the sheet goes to its bitmap, which the
            // reader refuses once, rather than taking memory for this part at every drawing.
            _by_parts = false;
            return Part{};
        }
        for (int k = 0; k < rows_read; ++k)
            ConvertRow(buffer.data() + k * stride,
                       reinterpret_cast<QRgb *>(part._picture.scanLine(height - 1 - i - k)), width,
                       _transparent);
    }
    part._runs._first.reserve(static_cast<std::size_t>(height) + 1);
    for (int y = 0; y < height; ++y) {
        part._runs._first.push_back(static_cast<int>(part._runs._runs.size()));
        const auto *row = reinterpret_cast<const QRgb *>(part._picture.constScanLine(y));
        for (int x = NextOf(row, 0, width, true); x < width;) {
            const int from = x;
            x = NextOf(row, x, width, false);
            part._runs._runs.push_back({from, x});
            x = NextOf(row, x, width, true);
        }
    }
    part._runs._first.push_back(static_cast<int>(part._runs._runs.size()));
    return part;
}

const ArtSheet::Part &ArtSheet::PartOf(const XCRect &rect) const
{
    Part &part = _parts[PartKey(rect)];
    if (!IsCurrent(part)) part = Make(rect);
    return part;
}

void ArtSheet::Fetch(const XCRect &rect) const
{
    const std::uint64_t key = PartKey(rect);
    const auto found = _parts.find(key);
    if (found != _parts.end() && IsCurrent(found->second)) return;
    if (!Fetched.insert(key ^ reinterpret_cast<std::uintptr_t>(this) * 0x9E3779B97F4A7C15u).second)
        return;
    const PartSpan span = SpanOf(_file.Rows(), rect);
    _file.Prefetch(span._at, span._length);
}

ArtSheet::Fetching::Fetching()
{
    ++FetchingDepth;
}

ArtSheet::Fetching::~Fetching()
{
    if (--FetchingDepth == 0) Fetched.clear();
}

void ArtSheet::Draw(XCDC *dc, const XCRect &rect, QPoint source) const
{
    if (dc == nullptr || _path.empty()) return;
    if (MapFile()) {
        const BmpRows &rows = _file.Rows();
        // The part of the sheet the rectangle asks for; what lies outside the sheet draws
        // nothing, as the whole sheet's drawing leaves it.
        const XCRect wanted{source.x(), source.y(), source.x() + rect.Width(),
                            source.y() + rect.Height()};
        const XCRect inside{std::max(wanted._left, 0), std::max(wanted._top, 0),
                            std::min(wanted._right, rows._width),
                            std::min(wanted._bottom, rows._height)};
        if (inside.IsEmpty()) return;
        if (FetchingDepth > 0) {
            Fetch(inside);
            return;
        }
        const Part &part = PartOf(inside);
        if (!part._picture.isNull() &&
            dc->DrawMasked(rect._left + inside._left - wanted._left,
                           rect._top + inside._top - wanted._top, inside.Width(), inside.Height(),
                           part._picture, 0, 0, &part._runs))
            return;
    }
    // A surface the one-pass copy does not serve (monochrome, or other text and background
    // colours), or a sheet not drawn in parts: the bitmap's two passes.
    if (FetchingDepth > 0) return;
    if (const XCBitmap *bitmap = Get()) bitmap->Draw(dc, rect, source);
}

int ArtSheet::PictureHeight() const
{
    if (_bitmap != nullptr) return _bitmap->Height();
    if (_by_parts) return _file.Rows()._height;
    if (_path.empty() || _unreadable) return 0;
    std::ifstream in(RealPath(_path), std::ios::binary);
    BmpInfoHeader header;
    return in && ReadBmpInfo(in, header) ? header._height : 0;
}

bool ArtSheet::IsConverted() const
{
    if (_bitmap != nullptr) return true;
    return std::any_of(_parts.begin(), _parts.end(),
                       [this](const auto &part) { return IsCurrent(part.second); });
}

bool ArtSheet::CanDraw() const
{
    return !_path.empty() && (MapFile() || Get() != nullptr);
}

void ArtSheet::Drop() const
{
    _bitmap.reset();
    _parts.clear();
    if (_by_parts) return;
    _file.Close();
    _mapping_tried = false;
}

std::unique_ptr<XCBitmap> MapDraw::LoadMapBitmap(const std::string &name)
{
    const Dib dib((std::string(MapArtFolder) + name).c_str());
    return std::make_unique<XCBitmap>(dib, nullptr);
}

void MapDraw::LoadGroup(SheetGroup &group, const char *base, bool three_d, const char *folder)
{
    ++_art_generation;
    if (three_d) {
        for (std::size_t i = 0; i < Scales3D.size(); ++i)
            group._sheets[i] = ArtSheet(folder + MapSheetName(base, Scales3D[i]), &_art_arena);
        group._sheets[Scales3D.size()] = ArtSheet();
        return;
    }
    for (std::size_t i = 0; i < Scales2D.size(); ++i)
        group._sheets[i] = ArtSheet(folder + MapSheetName(base, Scales2D[i]), &_art_arena);
}

void MapDraw::LoadBitmaps()
{
    XC_TRACE(TraceLevel);
    struct Sheet
    {
        const char *_base;
        SheetGroup MapDraw::*_group;
    };
    const Sheet flat[] = {
        {"2DFeatures", &MapDraw::_features_2d},  {"2DPikes", &MapDraw::_pikes_2d},
        {"2DTrails", &MapDraw::_trails_2d},      {"2DFords", &MapDraw::_fords_2d},
        {"2DRail", &MapDraw::_rail_2d},          {"2DRoads", &MapDraw::_roads_2d},
        {"2DHexSides", &MapDraw::_hex_sides_2d}, {"2DEdges", &MapDraw::_edges_2d},
        {"2DGround", &MapDraw::_ground_2d},
    };
    for (const Sheet &sheet : flat)
        LoadGroup(this->*sheet._group, sheet._base, false, "");
    // Trenches are optional art: only a full set is used.
    if (FileExists((std::string(MapArtFolder) + MapSheetName("2DTrench", 100)).c_str())) {
        LoadGroup(_trench_2d, "2DTrench", false, "");
        LoadGroup(_trench_3d, "3DTrench", true, "");
    }
    const Sheet oblique[] = {
        {"3DHexEdges", &MapDraw::_hex_edges_3d}, {"3DFords", &MapDraw::_fords_3d},
        {"3DBridges", &MapDraw::_bridges_3d},    {"3DGround", &MapDraw::_ground_3d},
        {"3DWater", &MapDraw::_water_3d},        {"3DFeatures", &MapDraw::_features_3d},
        {"3DPikes", &MapDraw::_pikes_3d},        {"3DRail", &MapDraw::_rail_3d},
        {"3DTrails", &MapDraw::_trails_3d},      {"3DRoads", &MapDraw::_roads_3d},
        {"3DStreams", &MapDraw::_streams_3d},    {"3DCreeks", &MapDraw::_creeks_3d},
        {"3DBlocked", &MapDraw::_blocked_3d},    {"3DDrops", &MapDraw::_drops_3d},
        {"3DTrees", &MapDraw::_trees_3d},        {"3DBridge", &MapDraw::_bridge_3d},
    };
    for (const Sheet &sheet : oblique)
        LoadGroup(this->*sheet._group, sheet._base, true, "");
}

const std::array<SheetGroup MapDraw::*, 27> &MapDraw::TerrainGroups()
{
    static constexpr std::array<SheetGroup MapDraw::*, 27> groups = {
        &MapDraw::_features_2d,  &MapDraw::_pikes_2d,    &MapDraw::_trails_2d,
        &MapDraw::_fords_2d,     &MapDraw::_rail_2d,     &MapDraw::_roads_2d,
        &MapDraw::_hex_sides_2d, &MapDraw::_edges_2d,    &MapDraw::_ground_2d,
        &MapDraw::_trench_2d,    &MapDraw::_trench_3d,   &MapDraw::_hex_edges_3d,
        &MapDraw::_fords_3d,     &MapDraw::_bridges_3d,  &MapDraw::_ground_3d,
        &MapDraw::_water_3d,     &MapDraw::_features_3d, &MapDraw::_pikes_3d,
        &MapDraw::_rail_3d,      &MapDraw::_trails_3d,   &MapDraw::_roads_3d,
        &MapDraw::_streams_3d,   &MapDraw::_creeks_3d,   &MapDraw::_blocked_3d,
        &MapDraw::_drops_3d,     &MapDraw::_trees_3d,    &MapDraw::_bridge_3d,
    };
    return groups;
}

void MapDraw::CollectArt(std::vector<const ArtSheet *> &sheets) const
{
    for (SheetGroup MapDraw::*group : TerrainGroups())
        for (const ArtSheet &sheet : (this->*group)._sheets)
            sheets.push_back(&sheet);
}

bool MapDraw::FlatTerrainArtDraws() const
{
    // The groups the terrain's passes draw (the trenches are drawn over the terrain by the
    // forces).
    static constexpr std::array<SheetGroup MapDraw::*, 9> passes = {
        &MapDraw::_ground_2d, &MapDraw::_features_2d,  &MapDraw::_edges_2d,
        &MapDraw::_fords_2d,  &MapDraw::_hex_sides_2d, &MapDraw::_trails_2d,
        &MapDraw::_roads_2d,  &MapDraw::_rail_2d,      &MapDraw::_pikes_2d,
    };
    const std::size_t index = SheetOfLevel(_zoom)._index;
    return std::all_of(passes.begin(), passes.end(), [this, index](SheetGroup MapDraw::*group) {
        return (this->*group)._sheets[index].CanDraw();
    });
}

void MapDraw::PrepareArt()
{
    XC_TRACE(TraceLevel);
    std::vector<const ArtSheet *> sheets;
    CollectArt(sheets);
    for (const ArtSheet *sheet : sheets)
        if (sheet != nullptr) sheet->Prepare();
    ArtSheet::PrepareReading();
}

void MapDraw::DropConvertedArt()
{
    std::vector<const ArtSheet *> sheets;
    CollectArt(sheets);
    for (const ArtSheet *sheet : sheets)
        sheet->Drop();
    _art_arena.Empty();
}

std::vector<std::string> MapDraw::ConvertedSheets() const
{
    std::vector<const ArtSheet *> sheets;
    CollectArt(sheets);
    std::vector<std::string> files;
    for (const ArtSheet *sheet : sheets)
        if (sheet->IsConverted()) files.push_back(sheet->Path());
    return files;
}

void MapDraw::ReloadAltArt()
{
    XC_TRACE(TraceLevel);
    struct Group
    {
        const char *_base;
        bool _three_d;
        SheetGroup MapDraw::*_group;
    };
    const Group groups[] = {
        {"2DFeatures", false, &MapDraw::_features_2d}, {"2DGround", false, &MapDraw::_ground_2d},
        {"2DTrails", false, &MapDraw::_trails_2d},     {"3DGround", true, &MapDraw::_ground_3d},
        {"3DWater", true, &MapDraw::_water_3d},        {"3DTrees", true, &MapDraw::_trees_3d},
    };
    const bool wanted = UseAltArt();
    if (wanted != _alt_art_loaded) {
        for (const Group &group : groups) {
            // A group without an alternative keeps its standard art.
            const std::string largest = std::string(AltArtFolder) + MapSheetName(group._base, 100);
            if (!FileExists(largest.c_str())) continue;
            LoadGroup(this->*group._group, group._base, group._three_d, wanted ? "Alt/" : "");
        }
    }
    _alt_art_loaded = wanted;
}

void MapDraw::DrawSprite(XCDC *dc, const SheetGroup &group, QPoint centre,
                         const ArtRect &cell) const
{
    const LevelSheet level = SheetOfLevel(_zoom);
    const int width = AtScaling(cell._w, level._scaling);
    const int height = AtScaling(cell._h, level._scaling);
    const int left = centre.x() - width / 2;
    const int top = centre.y() - height / 2;
    group._sheets[level._index].Draw(
        dc, {left, top, left + width, top + height},
        QPoint(AtScaling(cell._x, level._scaling), AtScaling(cell._y, level._scaling)));
}

int MapDraw::SpriteSize(int reference) const
{
    return AtScaling(reference, SheetOfLevel(_zoom)._scaling);
}

int MapDraw::Scaled(int v) const
{
    return ScaledOffset(v, _zoom);
}

const std::uint32_t *MapDraw::VariantColumn(int column) const
{
    if (_variant_draws.size() != static_cast<std::size_t>(_map->Width()))
        _variant_draws.assign(static_cast<std::size_t>(_map->Width()), {});
    std::vector<std::uint32_t> &draws = _variant_draws[static_cast<std::size_t>(column)];
    if (draws.size() != static_cast<std::size_t>(_map->Height())) {
        // Row r takes the draw after r discarded ones: one pass gives the whole column.
        draws.resize(static_cast<std::size_t>(_map->Height()));
        RandomSC random(column);
        for (std::uint32_t &draw : draws)
            draw = DrawOf(random);
    }
    return draws.data();
}

int MapDraw::HexVariant(int column, int row, int n) const
{
    // Its own generator, never the battle's dice, which peers must keep in step.
    std::uint32_t draw = 0;
    if (_map->IsOnMap(column, row)) {
        draw = VariantColumn(column)[row];
    } else {
        RandomSC random(column);
        for (int i = 0; i < row; ++i)
            (void)random.Next();
        draw = DrawOf(random);
    }
    if (n <= 0) return 0;
    return static_cast<int>((static_cast<std::uint64_t>(draw) * static_cast<std::uint64_t>(n)) >>
                            DrawShift);
}

int MapDraw::ShadeIndex(int column, int row) const
{
    const int level = _map->ElevationLevel(column, row);
    switch (_map->ShadingMode()) {
    case 0:
        return 2 * level;
    case 2:
        // Flat-colour maps count their levels finer: 128 of them span 26 shading rows.
        return level * 26 / 128;
    default:
        return level;
    }
}
