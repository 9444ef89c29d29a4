// The map as a player sees it: after any sequence of scroll-bar pages and lines, window resizes,
// zooms, jumps, display settings, unit moves and idle time, the view of the final layer (with the
// window's scroll bars, as the program has it) shows at its place what a view made afresh shows
// there, pixel for pixel, and what the snapshot holds there (but for what the snapshot leaves
// out: the current hex's outline, and the labels, while they are shown). On the sample battle and
// on the 250 x 250 battle, with the shipped art and with one sheet missing, empty or cut short,
// whose cells are then drawn as those of an empty sheet every time, and with the art's pages put
// out of the system's cache before each zoom (the drawing that then waits for the disk fetches
// the view's art within itself, and must draw what it would have drawn). The sequences are the
// tours that found faults, held to a view made afresh after every step, and ones a seeded generator
// makes, held to the snapshot after every step and to a view made afresh every few. A failing
// check leaves its pictures under map-view-sequence/ in the tests' build folder.

#include "gr/Draw.h"
#include "src/Ai/Control.h"
#include "tests/GameHome.h"
#include "tests/common/platform/AccessibleInput.h"
#include "tests/common/platform/TestApplication.h"
#include "tools/PanelScene.h"

#include <QCoreApplication>
#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What becomes of one art sheet in the home.
enum class Sheet {
    Shipped,
    Missing,
    Empty, // cut to 0 bytes
    Half,  // its first half only
    Own,   // every sheet a copy of the home's own, whose pages no other program reads
};

// The display settings a sequence changes; a view starts with the ones the program ships.
struct Settings
{
    bool _outlines = true;
    bool _slopes = true;
    bool _contours = false;
    bool _labels = true;
    bool _leaders_on_top = true;
    bool _bases = true;
    bool _carnage = true;
};

constexpr std::array<bool Settings::*, 7> SettingFields = {
    &Settings::_outlines,       &Settings::_slopes, &Settings::_contours, &Settings::_labels,
    &Settings::_leaders_on_top, &Settings::_bases,  &Settings::_carnage};

constexpr int LabelsSetting = 3;
static_assert(SettingFields[LabelsSetting] == &Settings::_labels);

struct Step
{
    enum Kind {
        Page,    // a scroll bar's page: _a the bar (0 across), _b the way (+1 or -1)
        Line,    // a scroll bar's arrow, the same
        Resize,  // the window to _a x _b
        Zoom,    // to level _a, about the window's centre (as with Alt) when _b, else the
                 // current hex
        Jump,    // the Jump Dialog's choice: the centre of hex (_a, _b), which becomes current
        Setting, // the display setting SettingFields[_a] changed
        Move,    // the top counter of the _a-th stack (modulo their count) the client shows
                 // moved to its neighbour in direction _b
        Idle,    // the program idle: the kept tiles the client shows drawn
        Evict,   // the art files' pages put out of the system's cache, as a memory manager
                 // does with file pages left untouched for a while
        Set,     // a scroll bar's value set as a screen reader sets it: _a the bar, _b the value
    };
    Kind _kind;
    int _a = 0;
    int _b = 0;
};

std::string Describe(const Step &step)
{
    static const std::array<const char *, 10> names = {"page",    "line", "resize", "zoom",  "jump",
                                                       "setting", "move", "idle",   "evict", "set"};
    std::ostringstream out;
    out << names[static_cast<std::size_t>(step._kind)] << " " << step._a << " " << step._b;
    return out.str();
}

// A sequence of steps of every kind from the seed, within the map and the sizes a player meets.
std::vector<Step> Generate(unsigned seed, int count, int columns, int rows)
{
    std::mt19937 random(seed);
    const auto pick = [&random](int n) {
        return static_cast<int>(random() % static_cast<unsigned>(n));
    };
    std::vector<Step> steps;
    for (int i = 0; i < count; ++i) {
        switch (pick(10)) {
        case 0:
        case 1:
            steps.push_back({Step::Page, pick(2), pick(2) == 0 ? 1 : -1});
            break;
        case 2:
            steps.push_back({Step::Line, pick(2), pick(2) == 0 ? 1 : -1});
            break;
        case 3:
            steps.push_back({Step::Resize, 480 + pick(640), 360 + pick(440)});
            break;
        case 4:
            steps.push_back({Step::Zoom, pick(5), pick(2)});
            break;
        case 5:
            steps.push_back({Step::Jump, pick(columns), pick(rows)});
            break;
        case 6:
            steps.push_back({Step::Setting, pick(static_cast<int>(SettingFields.size()))});
            break;
        case 7:
            steps.push_back({Step::Move, pick(1000), pick(6)});
            break;
        default:
            steps.push_back({Step::Idle});
            break;
        }
    }
    return steps;
}

// The view of the final layer with the window's scroll bars.
class SequenceView : public Draw
{
public:
    using Draw::Draw;

    QImage Client() const
    {
        return BackBuffer()->Image().copy(0, 0, ClientSize().width(), ClientSize().height());
    }
    // The whole-map rectangle the client shows.
    XCRect Shown() const
    {
        const QSize client = ClientSize();
        return {ViewOriginX(), ViewOriginY(), ViewOriginX() + client.width(),
                ViewOriginY() + client.height()};
    }
    void Apply(const Settings &s)
    {
        if (Outlines() != s._outlines) ToggleOutlines();
        if (Slopes() != s._slopes) ToggleSlopes();
        if (Contours() != s._contours) ToggleContours();
        if (Labels() != s._labels) SetLabels(s._labels, true);
        if (LeadersOnTop() != s._leaders_on_top) SetLeadersOnTop(s._leaders_on_top);
        if (Bases() != s._bases) SetBases(s._bases);
        if (Carnage() != s._carnage) SetCarnage(s._carnage);
    }
};

struct SequenceCase
{
    std::string _name;
    const char *_scenario;
    QSize _window;
    Sheet _sheet = Sheet::Shipped;
    const char *_sheet_file = ""; // below "Map/"
    std::vector<Step> _steps;     // a tour; empty for a generated sequence
    unsigned _seed = 0;
    int _generated = 0;   // the generated sequence's steps
    int _fresh_every = 1; // steps between the checks against a view made afresh
    int _fetches = 0;     // the paintings at least that find their art not in the cache
};

void PrintTo(const SequenceCase &c, std::ostream *out)
{
    *out << c._name;
}

// The copies of Sheet::Own: in the tests' build folder, whose file system keeps pages on a disk
// (the temporary folder may keep them in memory only).
fs::path OwnArtFolder()
{
    return fs::path(XC_TEST_BINARY_DIR) / "tests" /
           ("map-view-sequence-art-" + std::to_string(getpid()));
}

// The home's "Map/" made a folder of links to the files of the shipped art, but for the sheet,
// which it leaves out, holds empty or holds the first half of; or a link to a folder of copies.
void ChangeSheet(const fs::path &home, Sheet sheet, const char *file)
{
    if (sheet == Sheet::Shipped) return;
    const fs::path link = home / "Map";
    const fs::path art = fs::read_symlink(link);
    fs::remove(link);
    const fs::path map = sheet == Sheet::Own ? OwnArtFolder() : link;
    if (sheet == Sheet::Own) {
        fs::remove_all(map);
        fs::create_directory_symlink(map, link);
    }
    for (const auto &entry : fs::recursive_directory_iterator(art)) {
        const fs::path to = map / fs::relative(entry.path(), art);
        if (entry.is_directory()) continue;
        fs::create_directories(to.parent_path());
        if (sheet == Sheet::Own) {
            fs::copy_file(entry.path(), to);
            continue;
        }
        if (fs::relative(entry.path(), art) != fs::path(file)) {
            fs::create_symlink(entry.path(), to);
            continue;
        }
        if (sheet == Sheet::Missing) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::ofstream out(to, std::ios::binary);
        if (sheet == Sheet::Half) out << bytes.substr(0, bytes.size() / 2);
    }
    ASSERT_TRUE(fs::exists(map / "2DGround50.bmp"));
}

// "" when the two pictures are alike outside the mask, else how many pixels differ and where
// the first does.
std::string Differs(const QImage &got, const QImage &want, const QRect &mask = QRect())
{
    if (got.size() != want.size()) {
        std::ostringstream out;
        out << "sizes " << got.width() << "x" << got.height() << " and " << want.width() << "x"
            << want.height();
        return out.str();
    }
    const QImage a = got.convertToFormat(QImage::Format_RGB32);
    const QImage b = want.convertToFormat(QImage::Format_RGB32);
    const auto bytes = static_cast<std::size_t>(a.width()) * sizeof(QRgb);
    int count = 0;
    QPoint first;
    for (int y = 0; y < a.height(); ++y) {
        const auto *row_a = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *row_b = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        if (std::memcmp(row_a, row_b, bytes) == 0) continue;
        for (int x = 0; x < a.width(); ++x) {
            if (row_a[x] == row_b[x] || mask.contains(x, y)) continue;
            if (count++ == 0) first = QPoint(x, y);
        }
    }
    if (count == 0) return "";
    std::ostringstream out;
    out << count << " pixels differ, the first at " << first.x() << "," << first.y();
    return out.str();
}

class MapViewSequence : public ::testing::TestWithParam<SequenceCase>
{
protected:
    void SetUp() override
    {
        _home.Enter("map-view-sequence", HomeArt::Normal);
        if (HasFatalFailure()) return;
        _home.AddBenchBattles();
        ChangeSheet(_home.Path(), GetParam()._sheet, GetParam()._sheet_file);
        if (HasFatalFailure()) return;
        // Made in the home: the engine reads its data there.
        _battle = std::make_unique<Control>();
        ASSERT_TRUE(panel_scene::Start(Engine(), GetParam()._scenario));
        _game_ready = true;
        _view = std::make_unique<SequenceView>(&Engine());
        _view->resize(GetParam()._window);
        _view->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(_view->OnCreate());
        _view->Startup();
        // The art files opened as the program opens them after its first painting.
        _view->PrepareArt();
        // The outline shown steadily: a blink tick would flip it between two pictures.
        _view->ToggleBlink();
        _view->Apply(_settings);
    }
    void TearDown() override
    {
        _view.reset();
        _battle.reset();
        _game_ready = false;
        _home.Leave();
        if (GetParam()._sheet == Sheet::Own) fs::remove_all(OwnArtFolder());
    }

    Control &Engine() { return *_battle; }

    void Run(const Step &step)
    {
        SequenceView &view = *_view;
        const auto bar = [&view](int axis) {
            return axis == 0 ? view.horizontalScrollBar() : view.verticalScrollBar();
        };
        switch (step._kind) {
        case Step::Page:
            bar(step._a)->triggerAction(step._b > 0 ? QAbstractSlider::SliderPageStepAdd
                                                    : QAbstractSlider::SliderPageStepSub);
            break;
        case Step::Line:
            bar(step._a)->triggerAction(step._b > 0 ? QAbstractSlider::SliderSingleStepAdd
                                                    : QAbstractSlider::SliderSingleStepSub);
            break;
        case Step::Resize:
            view.resize(step._a, step._b);
            break;
        case Step::Zoom:
            (void)view.ChangeZoom(step._a, step._b != 0);
            break;
        case Step::Jump:
            view.JumpTo(view.HexCentre(step._a, step._b));
            break;
        case Step::Setting: {
            bool &field = _settings.*SettingFields[static_cast<std::size_t>(step._a)];
            field = !field;
            view.Apply(_settings);
            break;
        }
        case Step::Move:
            MoveCounter(step._a, step._b);
            break;
        case Step::Idle:
            view.FillKeptPicture();
            break;
        case Step::Evict:
            Evict();
            break;
        case Step::Set:
            ASSERT_TRUE(SetValueAccessibly(*bar(step._a), step._b));
            // The view stands where the thumb was put, as after a drag.
            EXPECT_EQ(step._a == 0 ? view.PosX() : view.PosY(), bar(step._a)->value());
            EXPECT_EQ(bar(step._a)->value(), std::clamp(step._b, 0, bar(step._a)->maximum()));
            break;
        }
        // What the event loop does next: the scroll bars come and go, the window paints.
        QCoreApplication::processEvents();
    }

    // Written out first: the system keeps the pages of a file not yet on the disk.
    void Evict()
    {
        for (const auto &entry : fs::recursive_directory_iterator(
                 _home.Path() / "Map", fs::directory_options::follow_directory_symlink)) {
            if (!entry.is_regular_file()) continue;
            const int file = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(file, 0) << entry.path();
            EXPECT_EQ(fsync(file), 0) << entry.path();
            EXPECT_EQ(posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED), 0) << entry.path();
            // A file system that keeps its files in memory (tmpfs) keeps their pages.
            struct stat status = {};
            if (fstat(file, &status) == 0 && status.st_size > 0) {
                const auto length = static_cast<std::size_t>(status.st_size);
                void *mapping = mmap(nullptr, length, PROT_READ, MAP_SHARED, file, 0);
                std::vector<unsigned char> resident((length + Page - 1) / Page);
                if (mapping != MAP_FAILED && mincore(mapping, length, resident.data()) == 0) {
                    _pages += resident.size();
                    _pages_kept += static_cast<std::size_t>(
                        std::count_if(resident.begin(), resident.end(),
                                      [](unsigned char page) { return (page & 1) != 0; }));
                }
                if (mapping != MAP_FAILED) munmap(mapping, length);
            }
            close(file);
        }
    }
    static constexpr std::size_t Page = 4096;
    // The art's pages looked at after the evictions, and those that stayed in the cache.
    std::size_t _pages = 0;
    std::size_t _pages_kept = 0;

    // The top counter of a stack the client shows moved to a neighbour, the hexes about both
    // redrawn together, as a move redraws them.
    void MoveCounter(int nth, int direction)
    {
        SequenceView &view = *_view;
        const XCRect shown = view.Shown();
        std::vector<HexCoord> stacks;
        for (int x = 0; x < Engine().Width(); ++x)
            for (int y = 0; y < Engine().Height(); ++y) {
                const QPoint c = view.HexCentre(x, y);
                if (Engine()._units[x][y].Count() > 0 && c.x() >= shown._left &&
                    c.x() < shown._right && c.y() >= shown._top && c.y() < shown._bottom)
                    stacks.emplace_back(x, y);
            }
        if (stacks.empty()) return;
        const HexCoord from = stacks[static_cast<std::size_t>(nth) % stacks.size()];
        HexCoord to;
        if (!Engine().Neighbour(DirectionSet(DirectionBits[static_cast<std::size_t>(direction)]),
                                from._x, from._y, to))
            return;
        int positions[1] = {1};
        (void)Engine().MoveTo(from._x, from._y, to._x, to._y, positions, 1);
        const MapDraw::RedrawBatch batch(view);
        view.RedrawHexAndNeighbours(from._x, from._y);
        view.RedrawHexAndNeighbours(to._x, to._y);
    }

    // A view made afresh where the view stands, with its settings, level and current hex, all set
    // before its buffer is made; then started, moved to the place and drawn whole there.
    std::unique_ptr<SequenceView> Fresh()
    {
        const SequenceView &view = *_view;
        auto fresh = std::make_unique<SequenceView>(&Engine());
        fresh->resize(view.window()->size());
        fresh->show();
        QCoreApplication::processEvents();
        fresh->ToggleBlink();
        fresh->Apply(_settings);
        if (!fresh->ChangeZoom(view.Zoom(), false) || !fresh->OnCreate()) return nullptr;
        fresh->Startup();
        fresh->SetCurrentHex(view.CurrentHex()._x, view.CurrentHex()._y);
        QCoreApplication::processEvents();
        fresh->ScrollTo(view.PosX(), view.PosY());
        fresh->RedrawAll();
        return fresh;
    }

    // The view against the snapshot (without the labels) and, when asked, against one made
    // afresh.
    void Check(const std::string &after, bool against_fresh)
    {
        SCOPED_TRACE(after);
        SequenceView &view = *_view;
        const QImage shown = view.Client();
        QImage snapshot;
        QImage shown_map;
        std::string snapshot_differs;
        if (!_settings._labels) {
            // The map's part of the client; the snapshot leaves out the current hex's outline.
            const XCRect all = view.Shown();
            const XCRect part{std::max(all._left, 0), std::max(all._top, 0),
                              std::min(all._right, view.MapPixelWidth()),
                              std::min(all._bottom, view.MapPixelHeight())};
            snapshot = view.SnapshotPart(part);
            shown_map = shown.copy(part.ToQRect().translated(-all._left, -all._top));
            snapshot_differs =
                Differs(shown_map, snapshot,
                        view.CurrentOutlineRect().ToQRect().translated(-part._left, -part._top));
            EXPECT_EQ(snapshot_differs, "") << "against the snapshot";
        }
        std::unique_ptr<SequenceView> fresh;
        std::string fresh_differs;
        if (against_fresh) {
            fresh = Fresh();
            ASSERT_NE(fresh, nullptr);
            ASSERT_EQ(fresh->ClientSize(), view.ClientSize());
            ASSERT_EQ(fresh->Shown(), view.Shown());
            fresh_differs = Differs(shown, fresh->Client());
            EXPECT_EQ(fresh_differs, "") << "against a view made afresh";
        }
        if (snapshot_differs.empty() && fresh_differs.empty()) return;
        const fs::path kept = fs::path(XC_TEST_BINARY_DIR) / "tests" / "map-view-sequence";
        fs::create_directories(kept);
        const std::string stem = (kept / GetParam()._name).string();
        for (const char *end : {"-view.png", "-fresh.png", "-view-map.png", "-snapshot.png"})
            fs::remove(stem + end);
        shown.save(QString::fromStdString(stem + "-view.png"));
        if (fresh != nullptr) fresh->Client().save(QString::fromStdString(stem + "-fresh.png"));
        if (!snapshot.isNull()) {
            shown_map.save(QString::fromStdString(stem + "-view-map.png"));
            snapshot.save(QString::fromStdString(stem + "-snapshot.png"));
        }
    }

    QApplication &_app = TestApplication();
    GameHome _home;
    std::unique_ptr<Control> _battle;
    Settings _settings;
    std::unique_ptr<SequenceView> _view;
};

TEST_P(MapViewSequence, EveryPictureEqualsAFreshViewsAndTheSnapshots)
{
    const SequenceCase &c = GetParam();
    std::vector<Step> steps = c._steps;
    if (steps.empty()) {
        // Without the labels, which the snapshot leaves out, every step is held to it.
        steps.push_back({Step::Setting, LabelsSetting});
        const std::vector<Step> generated =
            Generate(c._seed, c._generated, Engine().Width(), Engine().Height());
        steps.insert(steps.end(), generated.begin(), generated.end());
    }
    Check("at the start", true);
    std::string done;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        done += (done.empty() ? "" : ", ") + Describe(steps[i]);
        Run(steps[i]);
        // Nothing to see, and a view made afresh would read the art again.
        if (steps[i]._kind == Step::Evict) continue;
        // A view made afresh costs the most: every few steps, and after the last.
        const bool fresh =
            (i + 1) % static_cast<std::size_t>(c._fresh_every) == 0 || i + 1 == steps.size();
        Check("after " + done, fresh);
        if (HasFailure()) return;
    }
    if (c._fetches > 0 && _pages_kept * 2 > _pages)
        GTEST_SKIP() << "the art's pages stay in the cache on this file system: the pictures "
                        "compared, the fetching not reached";
    EXPECT_GE(_view->ArtFetches(), c._fetches);
}

std::vector<SequenceCase> SequenceCases()
{
    using S = Step;
    // Level 0 of the large battle with its grid, without the labels: pages that keep a part of
    // the view, resizes.
    const std::vector<Step> pages = {
        {S::Setting, LabelsSetting},
        {S::Zoom, 0, 0},
        {S::Jump, 60, 60},
        {S::Idle},
        {S::Page, 0, 1},
        {S::Page, 1, 1},
        {S::Idle},
        {S::Page, 0, -1},
        {S::Page, 1, -1},
        {S::Resize, 1021, 700},
        {S::Idle},
        {S::Resize, 987, 713},
        {S::Page, 0, 1},
    };
    // Level 1 of the sample battle about Harrow Pond: a visit to level 2 and back, the labels
    // taken away, a visit to level 0, pages, a move, jumps away and back.
    const std::vector<Step> pond = {
        {S::Jump, 16, 1}, {S::Zoom, 2, 0}, {S::Zoom, 1, 0},  {S::Setting, LabelsSetting},
        {S::Idle},        {S::Zoom, 0, 0}, {S::Zoom, 1, 0},  {S::Page, 0, 1},
        {S::Page, 0, -1}, {S::Move, 0, 2}, {S::Jump, 3, 12}, {S::Jump, 16, 1},
    };
    // Every level, flat and oblique, zoomed to with the art only on the disk: the drawing that
    // finds a part not in the cache draws the whole view once more, fetching, within itself.
    const std::vector<Step> from_disk = {
        {S::Evict},      {S::Zoom, 0, 0}, {S::Evict},       {S::Zoom, 2, 0}, {S::Evict},
        {S::Zoom, 3, 0}, {S::Move, 0, 2}, {S::Evict},       {S::Zoom, 4, 1}, {S::Evict},
        {S::Zoom, 1, 0}, {S::Evict},      {S::Jump, 3, 12},
    };
    // Level 2 of the sample battle, its bars set as a screen reader sets them, between pages and
    // arrows.
    const std::vector<Step> set_bars = {
        {S::Zoom, 2, 0}, {S::Set, 0, 4},  {S::Set, 1, 5},  {S::Line, 0, 1},
        {S::Set, 0, 1},  {S::Page, 1, 1}, {S::Set, 1, 99}, {S::Set, 0, 0},
    };
    constexpr const char *Features = "2DFeatures50.bmp";
    const QSize window(900, 640);
    std::vector<SequenceCase> cases = {
        {"LargeBattlePagesAndResizes", "bench250.scn", QSize(1000, 700), Sheet::Shipped, "", pages,
         0, 0, 3},
        {"PondShipped", "main.scn", window, Sheet::Shipped, "", pond},
        {"PondSheetMissing", "main.scn", window, Sheet::Missing, Features, pond},
        {"PondSheetEmpty", "main.scn", window, Sheet::Empty, Features, pond},
        {"PondSheetHalf", "main.scn", window, Sheet::Half, Features, pond},
        {"BarsSetByAScreenReader", "main.scn", window, Sheet::Shipped, "", set_bars},
        {"EveryLevelFromTheDisk", "main.scn", window, Sheet::Own, "", from_disk},
    };
    cases.back()._fetches = 5;
    // Generated sequences, their seeds chosen among those whose pictures differed before the
    // mending: on the sample battle, on the large one, with the level-1 features or the level-0
    // ground cut short, and with an oblique level's water missing.
    struct Generated
    {
        const char *_name;
        const char *_scenario;
        Sheet _sheet;
        const char *_file;
        unsigned _seed;
    };
    const Generated generated[] = {
        {"Sample", "main.scn", Sheet::Shipped, "", 4},
        {"Large", "bench250.scn", Sheet::Shipped, "", 5},
        {"SampleFeaturesHalf", "main.scn", Sheet::Half, Features, 2},
        {"LargeGroundHalf", "bench250.scn", Sheet::Half, "2DGround25.bmp", 6},
        {"SampleWaterMissing", "main.scn", Sheet::Missing, "3DWater100.bmp", 16},
    };
    constexpr int GeneratedSteps = 24;
    constexpr int FreshEvery = 4;
    for (const Generated &g : generated) {
        const std::string name = std::string(g._name) + "Seed" + std::to_string(g._seed);
        SequenceCase c{name, g._scenario, window, g._sheet, g._file, {}, g._seed};
        c._generated = GeneratedSteps;
        c._fresh_every = FreshEvery;
        cases.push_back(c);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Tours, MapViewSequence, ::testing::ValuesIn(SequenceCases()),
                         [](const auto &info) { return info.param._name; });

} // namespace
