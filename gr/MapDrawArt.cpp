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

#include <algorithm>
#include <fstream>
#include <string>

namespace {

constexpr long double DrawScale = 2147483648.0L; // the generator's fractions are draws / 2^31
constexpr int DrawShift = 31;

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

std::uint32_t DrawOf(RandomSC &random)
{
    // A fraction of the generator is a 31-bit draw over 2^31, so the draw is exact.
    return static_cast<std::uint32_t>(random.Next() * DrawScale);
}

} // namespace

ArtSheet::ArtSheet(const std::string &name)
{
    const std::string path = std::string(MapArtFolder) + name;
    // The picture reader's check of the file, with its log line, now; the reading waits.
    if (Dib::CanOpen(path.c_str())) _path = path;
}

ArtSheet::~ArtSheet() = default;
ArtSheet::ArtSheet(ArtSheet &&) noexcept = default;
ArtSheet &ArtSheet::operator=(ArtSheet &&) noexcept = default;

ArtJob::ArtJob(std::string path)
    : _path(std::move(path))
{}

ArtJob::~ArtJob() = default;

std::unique_ptr<XCBitmap> ArtSheet::Convert(const std::string &path)
{
    const Dib dib(path.c_str());
    auto bitmap = std::make_unique<XCBitmap>(dib, nullptr);
    if (bitmap->IsNull()) return nullptr;
    return bitmap;
}

const XCBitmap *ArtSheet::Get() const
{
    _drawn = true;
    if (_bitmap != nullptr || _unreadable || _path.empty()) return _bitmap.get();
    std::unique_ptr<XCBitmap> bitmap;
    bool made = false;
    if (_job != nullptr) {
        std::unique_lock<std::mutex> lock(_job->_mutex);
        _job->_done.wait(lock, [this] { return _job->_state != ArtJob::State::Converting; });
        if (_job->_state == ArtJob::State::Done) {
            bitmap = std::move(_job->_result);
            made = true;
        }
        _job->_state = ArtJob::State::Taken;
        lock.unlock();
        _job.reset();
    }
    if (!made) bitmap = Convert(_path);
    // A file that is no picture would otherwise be read again for every sprite drawn from it.
    if (bitmap == nullptr)
        _unreadable = true;
    else
        _bitmap = std::move(bitmap);
    return _bitmap.get();
}

void ArtSheet::HandOver(std::vector<std::shared_ptr<ArtJob>> &jobs) const
{
    if (_bitmap != nullptr || _unreadable || _path.empty() || _job != nullptr) return;
    _job = std::make_shared<ArtJob>(_path);
    jobs.push_back(_job);
}

void ArtSheet::RunJobs(const std::vector<std::shared_ptr<ArtJob>> &jobs)
{
    for (const std::shared_ptr<ArtJob> &job : jobs) {
        {
            const std::lock_guard<std::mutex> lock(job->_mutex);
            if (job->_state != ArtJob::State::Waiting) continue;
            job->_state = ArtJob::State::Converting;
        }
        std::unique_ptr<XCBitmap> bitmap;
        try {
            bitmap = Convert(job->_path);
        } catch (...) {
            // Out of memory: the sheet draws nothing, as a file that is no picture.
        }
        {
            const std::lock_guard<std::mutex> lock(job->_mutex);
            job->_result = std::move(bitmap);
            job->_state = ArtJob::State::Done;
        }
        job->_done.notify_all();
    }
}

int ArtSheet::PictureHeight() const
{
    if (_bitmap != nullptr) return _bitmap->Height();
    if (_path.empty() || _unreadable) return 0;
    std::ifstream in(RealPath(_path), std::ios::binary);
    BmpInfoHeader header;
    return in && ReadBmpInfo(in, header) ? header._height : 0;
}

void ArtSheet::DropIfIdle()
{
    _idle = _drawn ? 0 : _idle + 1;
    _drawn = false;
    if (_idle < KeptIdleChanges) return;
    _bitmap.reset();
    // A conversion not taken yet is forgotten: not begun, the thread skips it; made, its result
    // goes with the job.
    if (_job != nullptr) {
        const std::lock_guard<std::mutex> lock(_job->_mutex);
        if (_job->_state == ArtJob::State::Waiting) _job->_state = ArtJob::State::Taken;
    }
    _job.reset();
}

void ArtSheet::Drop()
{
    _idle = KeptIdleChanges;
    _drawn = false;
    _bitmap.reset();
    if (_job != nullptr) {
        const std::lock_guard<std::mutex> lock(_job->_mutex);
        if (_job->_state == ArtJob::State::Waiting) _job->_state = ArtJob::State::Taken;
    }
    _job.reset();
}

std::unique_ptr<XCBitmap> MapDraw::LoadMapBitmap(const std::string &name)
{
    const Dib dib((std::string(MapArtFolder) + name).c_str());
    return std::make_unique<XCBitmap>(dib, nullptr);
}

void MapDraw::LoadGroup(SheetGroup &group, const char *base, bool three_d, const char *folder) const
{
    ++_art_generation;
    if (three_d) {
        for (std::size_t i = 0; i < Scales3D.size(); ++i)
            group._sheets[i] = ArtSheet(folder + MapSheetName(base, Scales3D[i]));
        group._sheets[Scales3D.size()] = ArtSheet();
        return;
    }
    for (std::size_t i = 0; i < Scales2D.size(); ++i)
        group._sheets[i] = ArtSheet(folder + MapSheetName(base, Scales2D[i]));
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

void MapDraw::CollectLevelArt(std::vector<const ArtSheet *> &sheets) const
{
    const std::size_t index = SheetOfLevel(_zoom)._index;
    const auto &groups = TerrainGroups();
    const std::size_t first = Is3D() ? FlatTerrainGroups : 0;
    const std::size_t end = Is3D() ? groups.size() : FlatTerrainGroups;
    for (std::size_t i = first; i < end; ++i)
        sheets.push_back(&(this->*groups[i])._sheets[index]);
}

void MapDraw::PrepareLevelArt()
{
    XC_TRACE(TraceLevel);
    WaitForPreparedArt();
    std::vector<const ArtSheet *> sheets;
    CollectLevelArt(sheets);
    std::vector<std::shared_ptr<ArtJob>> jobs;
    for (const ArtSheet *sheet : sheets)
        if (sheet != nullptr) sheet->HandOver(jobs);
    if (jobs.empty()) return;
    _art_worker = std::thread([jobs = std::move(jobs)] { ArtSheet::RunJobs(jobs); });
}

void MapDraw::WaitForPreparedArt()
{
    if (_art_worker.joinable()) _art_worker.join();
}

void MapDraw::DropIdleArt()
{
    for (SheetGroup MapDraw::*group : TerrainGroups())
        for (ArtSheet &sheet : (this->*group)._sheets)
            sheet.DropIfIdle();
}

void MapDraw::DropConvertedArt()
{
    WaitForPreparedArt();
    for (SheetGroup MapDraw::*group : TerrainGroups())
        for (ArtSheet &sheet : (this->*group)._sheets)
            sheet.Drop();
}

std::vector<std::string> MapDraw::ConvertedSheets() const
{
    std::vector<std::string> files;
    for (SheetGroup MapDraw::*group : TerrainGroups())
        for (const ArtSheet &sheet : (this->*group)._sheets)
            if (sheet.IsConverted()) files.push_back(sheet.Path());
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
    const XCBitmap *sheet = group._sheets[level._index].Get();
    if (sheet == nullptr) return;
    const int width = AtScaling(cell._w, level._scaling);
    const int height = AtScaling(cell._h, level._scaling);
    const int left = centre.x() - width / 2;
    const int top = centre.y() - height / 2;
    sheet->Draw(dc, {left, top, left + width, top + height},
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
