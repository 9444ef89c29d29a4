#pragma once
// The second layer of the map view: the window that shows the map. It owns the back buffer the
// window is copied from, the terrain art, the fonts and pens, the display flags, the current hex
// with its blinking outline and the hex message, and the drawing pipeline every upper layer
// extends through its virtual operations.

#include "common/addons/lib/Auxiliary.h"
#include "common/platform/Dc.h"
#include "common/platform/Gdi.h"
#include "common/platform/HugePages.h"
#include "common/platform/ScreenPatch.h"
#include "common/vulm/lib/Dib.h"
#include "gr/Geometry.h"
#include "src/Base/Hex.h"

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class MapLabel;
class QPaintEvent;
class QResizeEvent;
class QTimer;
class XCBitmap;
class XCImageRowWriter;
class XCMemoryDC;

// The view's unit-symbol sheet, for the status bar, the unit lists and the hex panel; valid from
// the view's construction to its destruction.
extern XCBitmap *SymbolSheet;

// Memory for the parts of the map art converted at the view's level (ArtSheet). A change of
// level empties it: the parts go and the memory stays, up to a bound, for the next level's
// parts, so that converting them writes into pages the program holds already (on this kind of
// machine a page of fresh memory costs about as much as converting a few thousand pixels).
class ArtArena
{
public:
    ArtArena() = default;
    ArtArena(const ArtArena &) = delete;
    ArtArena &operator=(const ArtArena &) = delete;

    // Room for so many bytes, aligned for pixels, valid until the arena is emptied.
    unsigned char *Take(std::size_t bytes);
    // Every part taken goes (its sheet sees the generation change); of the memory, KeptBytes
    // stay.
    void Empty();
    std::uint64_t Generation() const { return _generation; }
    // Called when a part's rows are not all in the system's cache: the drawing is about to wait
    // for the disk.
    void OnMiss(std::function<void()> handler) { _on_miss = std::move(handler); }
    void Missed() const
    {
        if (_on_miss) _on_miss();
    }
    // The memory held, and the part of it taken since the arena was last emptied.
    std::size_t HeldBytes() const;
    std::size_t TakenBytes() const { return _taken; }

    // Whole huge pages: a level's first parts write into megabytes of fresh memory, which in
    // small pages takes a fault (of about 12 us here) every 4 KB.
    static constexpr std::size_t BlockBytes = HugePageMemory::HugePage;
    static constexpr std::size_t KeptBytes = std::size_t{32} << 20;

private:
    std::vector<HugePageMemory> _blocks;
    std::size_t _current = 0; // the block parts are taken from
    std::size_t _used = 0;    // bytes of it taken
    std::size_t _taken = 0;
    std::uint64_t _generation = 1;
    std::function<void()> _on_miss;
};

// One sheet of map art. The file is looked at when the sheet is made, so that a missing or
// unopenable file is logged at window creation; its pixels are converted only when drawn, and
// only the part drawn: a cell (the rectangle a sprite draws) is read from the file and converted at
// its first drawing into the view's arena and kept until the sheet is given back (a change of
// level gives back every sheet). A part lies in memory on its own, its rows one after the other:
// drawn, it is read from fewer cache lines than the same cell of a whole sheet. Beside the parts,
// the whole sheet as a bitmap (Get), for the drawings that need one (animations, a surface the
// parts cannot be drawn on), converted when first asked for.
class ArtSheet
{
public:
    // No file: draws nothing.
    ArtSheet() = default;
    // The sheet "Map/" + name, its parts kept in the arena (or, without one, each in its own
    // memory); logs a missing or unopenable file (as the picture reader would) and stays empty.
    explicit ArtSheet(const std::string &name, ArtArena *arena = nullptr);
    ~ArtSheet();
    ArtSheet(ArtSheet &&) noexcept;
    ArtSheet &operator=(ArtSheet &&) noexcept;

    // The part of the sheet at source, of the rectangle's size, drawn transparently into the
    // rectangle: the same pixels as the whole sheet's bitmap draws (XCBitmap::Draw).
    void Draw(XCDC *dc, const XCRect &rect, QPoint source) const;
    // The whole sheet as a bitmap, converted at the first call; null for no file or a file that
    // does not read as a picture (then it is not tried again).
    const XCBitmap *Get() const;
    // The drawing form of the file, as Get makes it; null for a file that is no picture.
    static std::unique_ptr<XCBitmap> Convert(const std::string &path);
    // Maps the file, so that the first drawing finds it ready.
    void Prepare() const;
    // The buffer the parts' rows are read into, made (its pages taken from the system) before
    // the first drawing needs it; every sheet shares it.
    static void PrepareReading();
    // While one lives, the sheets draw nothing: the rows of every part a drawing would convert
    // are asked of the system at once, so that a view's first drawing waits for the disk's
    // reads together rather than one after another. Parts made already, and sheets drawn
    // through their bitmap, are left alone.
    class Fetching
    {
    public:
        Fetching();
        ~Fetching();
        Fetching(const Fetching &) = delete;
        Fetching &operator=(const Fetching &) = delete;
    };
    // The file's path as looked at ("Map/..."); empty for no file.
    const std::string &Path() const { return _path; }
    // The picture's height, from the file's header while not converted; 0 for no picture.
    int PictureHeight() const;
    // Something of the sheet is converted: a part or the whole.
    bool IsConverted() const;
    // The sheet draws its cells: its file reads as a picture (mapped for its parts, or converted
    // whole). False for no file, an empty or short one, or one that is no picture.
    bool CanDraw() const;
    // The converted parts and the sheet's bitmap given back: what the sheet keeps of its file,
    // never the file itself (its mapping holds no page once the headers are read). The file
    // stays mapped for the sheet's next level, as mapping it again costs more than reading its
    // pages again.
    void Drop() const;

private:
    struct Part
    {
        QImage _picture;    // premultiplied, transparent pixels 0
        XCOpaqueRuns _runs; // the opaque runs of each row, for the one-pass copy
        std::uint64_t _generation = 0;
    };
    // The file mapped and drawable in parts (true colour); false to draw through the bitmap.
    bool MapFile() const;
    // The part of the sheet's rectangle converted, made at its first asking.
    const Part &PartOf(const XCRect &part) const;
    // The rows a part's making reads, asked of the system ahead (Fetching).
    void Fetch(const XCRect &part) const;
    Part Make(const XCRect &part) const;
    bool IsCurrent(const Part &part) const;

    std::string _path;
    ArtArena *_arena = nullptr;
    mutable std::unique_ptr<XCBitmap> _bitmap;
    mutable bool _unreadable = false;
    mutable MappedBmp _file;
    mutable bool _mapping_tried = false;
    mutable bool _by_parts = false;
    mutable QRgb _transparent = 0; // the colour of pixel (0, 0), which the parts leave out
    mutable std::unordered_map<std::uint64_t, Part> _parts;
};

// One art sheet per scale: 25, 50 and 100 for the flat levels, 50 and 100 (the third empty) for
// the oblique ones. An entry may be empty when its file was missing.
struct SheetGroup
{
    std::array<ArtSheet, 3> _sheets;
};

// How far a hex's drawing reaches from its centre at an oblique level: its terrain and what the
// upper layers stand on it (figures, bases, markers).
struct HexReach
{
    int _above;
    int _below;
    int _across; // to either side
};

// The stream or creek pieces of one hex at the oblique levels, in drawing order.
struct StreamPieceList
{
    static constexpr int MaxPieces = 6; // one per side handled and one per half of the top

    void Add(int piece) { _pieces[static_cast<std::size_t>(_count++)] = piece; }
    const int *begin() const { return _pieces.data(); }
    const int *end() const { return _pieces.data() + _count; }

    std::array<int, MaxPieces> _pieces{};
    int _count = 0;
};

class MapDraw : public Geometry
{
public:
    static constexpr int BlinkPeriod = 512; // ms the current-hex outline shows, then hides
    static constexpr int FontCount = 6;
    // The view's fonts, in the order it makes them.
    enum FontIndex : std::size_t {
        Font10,
        Font12,
        Font14Bold,
        Font18Bold,
        Font24Bold,
        Font30Bold,
    };
    // Texts over the map: palette white, outlined by black copies at the four diagonals.
    static constexpr Colour TextWhite = PaletteRgb(255, 255, 255);
    static constexpr std::array<QPoint, 4> Diagonals = {QPoint(1, -1), QPoint(-1, -1), QPoint(1, 1),
                                                        QPoint(-1, 1)};
    // A hex message (a result shown on the map) stands on a dark box framed in black, as a label
    // stands on its white one, so that it reads over labels, towns and counters.
    static constexpr Colour MessageBacking = Rgb(40, 40, 40);
    static constexpr int ContourColours = 4;
    static constexpr int ContourWidths = 3;
    static constexpr std::size_t ContourPens = ContourWidths * ContourColours;
    // The reach of a hex at levels 3 and 4. A Town stands highest: 85 pixels above the centre at
    // level 4 (lifted 15, 140 high); the ground's side face reaches lowest; a stream piece on the
    // right corner widest. The upper layers' figures stay within these.
    static constexpr HexReach Reach3DLevel3 = {43, 32, 53};
    static constexpr HexReach Reach3DLevel4 = {85, 62, 106};
    // At level 0 a 32-pixel unit cell, moved by the boxes of a stack, reaches past the hex's own
    // column and row; at levels 1 and 2 they hold it.
    static constexpr HexReach ReachFlatLevel0 = {18, 18, 18};

    // Builds the geometry on the borrowed map and loads the unit-symbol sheet.
    explicit MapDraw(Map *map, QWidget *parent = nullptr);
    ~MapDraw() override;

    // Window creation: the back buffer, the terrain art and the blink timer. False, with no
    // buffer, when the buffer cannot be made.
    virtual bool OnCreate();
    // For a view created before its window is laid out: until its first resize its buffer is
    // the least, not one of a widget's default size (several megabytes, filled) made again at
    // once.
    void AwaitFirstSize() { _awaiting_size = true; }

    // Redrawing, in whole-map pixels.
    void RedrawRect(const XCRect &rect);
    // While one lives, redraws are gathered and the window marked, and the buffer is drawn when
    // the last one goes (or before anything paints, scrolls or draws into the buffer itself):
    // rectangles that overlap are drawn as one, and a rectangle asked for twice once. A step
    // that redraws a path, its neighbours and the current hex so draws each part once.
    class RedrawBatch
    {
    public:
        explicit RedrawBatch(MapDraw &view);
        ~RedrawBatch();
        RedrawBatch(const RedrawBatch &) = delete;
        RedrawBatch &operator=(const RedrawBatch &) = delete;

    private:
        MapDraw &_view;
    };
    // From now until the view first paints (or a battle starts on it), redraws are gathered as
    // in a batch: the window's creation leaves the empty map's picture to the first paint, after
    // the window is on the screen.
    void HoldRedrawsUntilPaint() { _held = true; }
    // Draws what the batches gathered; nothing when none is waiting.
    void FlushRedraws();
    // The rectangles gathered and not drawn yet, merged (for checks).
    const std::vector<XCRect> &PendingRedraws() const { return _pending; }
    void RedrawHex(int column, int row);
    void RedrawHexArea(int column, int row, int a, int b);
    void RedrawAll() override;

    // The virtual operations the upper layers extend, in their order.
    virtual void DrawBackground(XCDC *dc, const XCRect &rect);
    // The labels that reach into the redrawn part of the map.
    virtual void DrawLabels(XCDC *dc, const XCRect &rect);
    virtual bool UseAltArt() const;
    virtual void Startup();
    virtual void SetCurrentHex(int column, int row);
    virtual void ReleaseOverview();

    HexCoord CurrentHex() const { return _current_hex; }
    void ToggleBlink();
    // Hexes that fit the window: width in columns, height in rows.
    QSize VisibleHexCount() const;
    // The scroll position that puts the hex in the middle.
    QPoint CentreScroll(int column, int row) const;
    void SetScrollSizes();
    // False, changing nothing, for a 3D level on a map of flat-colour shading.
    bool SetZoomLevel(int level, int centre_column, int centre_row);

    void SetLabels(bool on, bool redraw);
    void SetAltLabels(bool on);
    // The display flags and contour pens the settings' handlers compare with and set; the
    // contour values take effect at the next redraw.
    bool Labels() const { return _labels; }
    bool Outlines() const { return _outlines; }
    bool Contours() const { return _contours; }
    bool Slopes() const { return _slopes; }
    bool AltLabels() const { return _alt_labels; }
    bool HandDrawn3DMap() const { return _hand_drawn_3d; }
    int ContourColour() const { return _contour_colour; }
    int ContourWidth() const { return _contour_width; }
    void SetContourColour(int index) { _contour_colour = index; }
    void SetContourWidth(int width) { _contour_width = width; }
    void SetHandDrawn3DMap(bool on);
    // A pre-drawn picture of the map was found at start-up.
    bool HasPredrawn() const { return _predrawn != nullptr; }
    void ToggleOutlines();
    void ToggleContours();
    void ToggleSlopes();
    void ToggleElevations();
    void ToggleCoordinates();
    void ToggleCombatModifiers();
    void ToggleUnitStrength();
    bool ShowsElevations() const { return _show_elevations; }
    bool ShowsCoordinates() const { return _show_coordinates; }
    bool ShowsCombatModifiers() const { return _show_modifiers; }
    bool ShowsUnitStrength() const { return _show_strength; }
    void SetHexMessage(const String &text, int column, int row);

    // The clip stack of a surface: a pushed region is cut to the top and clips from then on.
    void PushClip(XCDC *dc, const XCRegion &region);
    void PopClip(XCDC *dc);

    // What is drawn over the terrain, in whole-map pixels: hex outlines and elevation contours
    // (with the background), the hex texts (elevations, coordinates), the map labels with the
    // compass, and the hex message.
    void DrawOutlines(XCDC *dc, const XCRect &rect);
    void DrawContours(XCDC *dc, const XCRect &rect);
    void DrawElevations(XCDC *dc, const XCRect &rect);
    void DrawCoordinates(XCDC *dc, const XCRect &rect);
    void DrawLabel(XCDC *dc, const MapLabel &label);
    // A label as drawn at the current level: its text, font, alignment, the text's extent, its
    // box, and how far anything of it may reach, in whole-map pixels.
    struct LabelShape
    {
        QString _text;
        FontIndex _font = Font12;
        int _align = 0;
        QSize _extent;
        XCRect _box;
        XCRect _reach;
    };
    // False for a label too small to show at the level.
    bool ShapeLabel(XCDC *dc, const MapLabel &label, LabelShape &shape);
    void DrawLabel(XCDC *dc, const MapLabel &label, const LabelShape &shape);
    void DrawHexMessage(XCDC *dc);

    // The drawing operations of the upper layers. A bridge's directions are a direction set; its
    // first direction picks the cell.
    void DrawBridgeArt(XCDC *dc, int column, int row, int strength, DirectionSet direction);
    void DrawTrenchArt2D(XCDC *dc, int column, int row, int mask);
    void DrawTrenchArt3D(XCDC *dc, int column, int row, int mask);
    void DrawHighlightMark(XCDC *dc, int column, int row);
    void DrawHighlightOutline(XCDC *dc, int column, int row);
    void SetHexTextStyle(XCDC *dc) const;
    // Pushes the clip of a 3D hex: its rectangle less the prisms of higher hexes in front.
    void ClipHex3D(XCDC *dc, int column, int row);

    // The whole map at the current level into a picture file, PNG or JPEG by the name's
    // extension: the failure's text, empty when written.
    String SaveSnapshot(const std::string &file_name);
    // The snapshot's pixels of a whole-map rectangle, as its file holds them there (for checks);
    // null when no picture can be made.
    QImage SnapshotPart(const XCRect &rect);
    bool IsSnapshotting() const { return _snapshot; }

    // "Map/" + name as a transparent sheet (key colour from pixel (0, 0)); empty when the file is
    // missing or unreadable, which draws nothing.
    static std::unique_ptr<XCBitmap> LoadMapBitmap(const std::string &name);
    // Looks at the files of the terrain sheets; each is converted when first drawn (ArtSheet).
    void LoadBitmaps();
    void ReloadAltArt();
    // Gives back all converted art (every sheet's parts and bitmap, the pages of the files read);
    // the arena keeps its memory for the next level's parts. A change of level calls it: each sheet
    // serves one level. Also for benchmarks and checks, as a view that has drawn nothing yet.
    void DropConvertedArt();
    // Gives back every kept picture of the terrain (a change of level gives back the level's).
    void DropKeptPictures();
    // Forgets what drawing learnt of the places it drew besides pictures and art: the labels'
    // measures, the hexes' variant draws and the oblique front clips' shapes (for benchmarks
    // that measure a first drawing).
    void ForgetDrawnPlaces();
    // Every sheet of the view; the layers with art of their own add theirs.
    virtual void CollectArt(std::vector<const ArtSheet *> &sheets) const;
    // The files of the sheets converted now ("Map/2DGround50.bmp", ...), for checks.
    std::vector<std::string> ConvertedSheets() const;
    // Maps the files of every sheet, while the program waits for something else (the start-up's
    // dialogs): the first drawing at any level then reads their rows at once.
    void PrepareArt();
    // The memory of the converted parts of the art: held, and taken at this level.
    const ArtArena &Arena() const { return _art_arena; }
    // The paintings that found their art not in the system's cache and fetched the view's.
    int ArtFetches() const { return _art_fetches; }

    // At the flat levels a view keeps a picture of the terrain (the ground, features, lines, label
    // symbols, outlines and contours) in tiles of KeptTile pixels on the whole map's grid. A full
    // redraw (or a scroll's large strip) whose tiles are all kept copies its terrain from them
    // instead of drawing it; the units, highlights and texts are drawn over it as before. Tiles
    // are drawn only when the program is idle (IdleFillDelay ms after the last drawing), those
    // the client shows, one at a time: a redraw at a place never drawn draws its terrain as though
    // nothing were kept. They are used while the level, the display settings and the art are as
    // when the first was drawn and the hexes a redraw shows are as they were then; a change of
    // level gives them back, and of the tiles not in the client those shown longest ago are given
    // back once there are more than KeptClients clients' worth. Off: no tiles, every redraw draws
    // the terrain (for comparing), in every view.
    static void KeepTerrainPictures(bool on);
    static constexpr int KeptTile = 256;
    static constexpr int KeptClients = 2;
    static constexpr int IdleFillDelay = 250;
    // The last full redraw at a flat level copied its terrain from the kept tiles.
    bool TerrainFromPicture() const { return _terrain_from_picture; }
    // Tiles the client shows are still to be drawn when the program is idle.
    bool HasPictureWork() const { return _fill_pending; }
    // Draws them now, as the idle time would (for benchmarks and checks).
    void FillKeptPicture();
    // The memory the kept tiles hold, in bytes.
    long long KeptPictureBytes() const;

    // What the window shows, for the snapshot and for checks; null before window creation.
    const XCDeviceBitmap *BackBuffer() const { return _back_bitmap.get(); }
    bool BlinkPhase() const { return _blink_phase; }
    bool IsBlinking() const { return _blink; }
    bool IsReady() const { return _ready; }
    HexCoord CompassHex() const { return _compass_hex; }
    const String &HexMessage() const { return _hex_message; }
    HexCoord HexMessageHex() const { return _hex_message_hex; }
    bool AltArtLoaded() const { return _alt_art_loaded; }
    QSize ClientSize() const;

    // The rectangle the current hex's outline covers with its pen, in whole-map pixels: all that
    // a blink tick changes.
    XCRect CurrentOutlineRect() const;

protected:
    // The blink timer's tick: the outline flips between shown and hidden, in the outline's
    // rectangle only.
    void OnBlinkTimer();

    void ShiftBufferX(int d) override;
    void ShiftBufferY(int d) override;
    void DrawExposedX(int d) override;
    void DrawExposedY(int d) override;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    // Sprites: cell sizes and source places at the reference scale, centred on a whole-map point.
    void DrawSprite(XCDC *dc, const SheetGroup &group, QPoint centre, const ArtRect &cell) const;
    // The drawn size of a length given at the reference scale.
    int SpriteSize(int reference) const;
    // A pixel offset given at level-4 scale, at the current level.
    int Scaled(int v) const;
    int HexVariant(int column, int row, int n) const;
    int ShadeIndex(int column, int row) const;
    void DrawTerrain2D(XCDC *dc, int column, int row, int columns, int rows) const;
    void DrawLineFeature(XCDC *dc, int column, int row, int layer, int partner,
                         const SheetGroup &group) const;
    void DrawOutsideMap(XCDC *dc, const XCRect &rect) const;
    // Every sheet the flat terrain is drawn from at the current level draws its cells; with one
    // that cannot, the cells it would cover are left as they were.
    bool FlatTerrainArtDraws() const;
    void DrawLabelSymbols(XCDC *dc, const XCRect &rect) const;
    void DrawCurrentOutline(XCDC *dc);
    // The map's fonts readied for its texts' characters at every level (XCFont::Prepare).
    void PrepareFonts() const;
    // The snapshot drawn in bands of so many rows (0: as many as about 64 MB of buffer hold).
    String SaveSnapshotInBands(const std::string &file_name, int band_rows);
    // A rectangle around a 3D hex less the prisms of the higher hexes in front of it, in the
    // surface's device pixels (window pixels, or the picture's own while a snapshot renders).
    XCRegion FrontClip(XCDC *dc, int column, int row, const XCRect &rect) const;

    // The road-aware cell of a Forest, Orchard or Town crossed by lines, -1 for any other hex.
    int RoadCell(int column, int row) const;

    // The oblique levels: the pre-drawn picture, or the terrain hex by hex from the back.
    void CheckDrawn();
    void DrawPredrawn3D(XCDC *dc, const XCRect &rect);
    void DrawTerrain3D(XCDC *dc, int column, int row, int columns, int rows) const;
    void DrawHex3D(XCDC *dc, int column, int row) const;
    // How far ground and water sprites are lowered, and plain features raised.
    int GroundLift3D() const;
    HexReach Reach3D() const;
    // The hexes whose drawing may touch the rectangle: at the oblique levels also those whose
    // lift or tall sprites reach into it from below, or whose side faces from above. Every pass
    // over the hexes of a redraw takes it, so that a part redrawn equals the whole.
    HexRange TerrainRange(const XCRect &rect) const;
    StreamPieceList ChooseStreamPieces(int column, int row, int layer) const;

    std::array<XCPen, 2> _current_outline_pens;
    std::unique_ptr<XCMemoryDC> _back_dc;
    std::unique_ptr<XCDeviceBitmap> _back_bitmap;
    std::unique_ptr<XCBitmap> _symbol_sheet;
    // The converted parts of the art of the current level; made before the sheets that take
    // from it, gone after them.
    ArtArena _art_arena;
    SheetGroup _features_2d;
    SheetGroup _pikes_2d;
    SheetGroup _trails_2d;
    SheetGroup _fords_2d;
    SheetGroup _rail_2d;
    SheetGroup _roads_2d;
    SheetGroup _hex_sides_2d;
    SheetGroup _edges_2d;
    SheetGroup _ground_2d;
    SheetGroup _trench_2d;
    SheetGroup _trench_3d;
    SheetGroup _hex_edges_3d;
    SheetGroup _fords_3d;
    SheetGroup _bridges_3d;
    SheetGroup _ground_3d;
    SheetGroup _water_3d;
    SheetGroup _features_3d;
    SheetGroup _pikes_3d;
    SheetGroup _rail_3d;
    SheetGroup _trails_3d;
    SheetGroup _roads_3d;
    SheetGroup _streams_3d;
    SheetGroup _creeks_3d;
    SheetGroup _blocked_3d;
    SheetGroup _drops_3d;
    SheetGroup _trees_3d;
    SheetGroup _bridge_3d;
    XCBrush _margin_brush;
    XCPen _grid_pen_2d;
    XCPen _grid_pen_3d;
    std::array<XCPen, 4> _highlight_pens;
    std::array<XCPen, ContourPens> _contour_pens; // width 1 in four colours, then 2, then 3
    int _contour_colour;
    int _contour_width;
    std::array<XCFont, FontCount> _fonts;
    // The labels' text extents in the buffer, per font.
    std::array<QHash<QString, QSize>, FontCount> _label_extents;
    bool _labels;
    bool _outlines;
    bool _contours;
    bool _slopes;
    bool _blink_phase;
    bool _blink;
    bool _hand_drawn_3d;
    bool _show_elevations;
    bool _show_coordinates;
    bool _show_modifiers;
    bool _show_strength;
    bool _ready;
    bool _snapshot;
    HexCoord _compass_hex;
    bool _alt_labels;
    String _hex_message;
    HexCoord _hex_message_hex;
    // Where the hex message was last drawn: kept within the view, it moves when the view does.
    XCRect _hex_message_drawn;
    bool _alt_art_loaded;
    String _map_file_name;
    std::unique_ptr<Dib> _predrawn;
    HexCoord _current_hex;
    // The setting "highlight", one value for every view: the current-hex outline in gold instead
    // of white, the other highlight outline colour, the other highlighted counter box.
    static bool _highlight;

private:
    // The scroll hooks of both axes: a step of d pixels along one of them.
    void ShiftBuffer(int dx, int dy);
    void DrawExposed(int dx, int dy);
    // Makes the back buffer anew when the client outgrows it.
    bool FitBackBuffer();
    // A blink tick from the pictures of the outline's rectangle in both phases, taken at the
    // first tick and put back at the next ones while the buffer is as the last tick left it:
    // the tick then draws nothing. False when the view gathers redraws (the tick redraws the
    // hex then).
    bool BlinkFromPictures();
    // The drawing of a redraw into the buffer: the window part it drew, empty for none.
    XCRect PaintRect(const XCRect &rect);
    // The rectangle a redraw of a hex area covers.
    XCRect HexAreaRect(int column, int row, int a, int b) const;
    // Half the width of the widest strength label the forces may write beside a hex centre.
    int StrengthLabelReach() const;
    // The radius in columns that a hex message of that many characters clears.
    int MessageRadius(int length) const;
    void LoadGroup(SheetGroup &group, const char *base, bool three_d, const char *folder);
    // Every terrain sheet group of the view.
    static const std::array<SheetGroup MapDraw::*, 27> &TerrainGroups();
    // The flat levels' groups come first in TerrainGroups, the oblique ones after them.
    static constexpr std::size_t FlatTerrainGroups = 10;
    // Hex texts that turn each other off.
    void ShowOnlyHexText(bool &text);
    // What a hex message needs redrawn: the radius its length gives, widened to the text as it
    // is drawn.
    XCRect MessageArea(const String &text, HexCoord hex) const;
    // The box of a hex message as drawn, its text within; empty without a buffer.
    XCRect MessageRect(const String &text, HexCoord hex) const;
    // Where a hex message stands in a surface's font: its lines one below the other, each
    // centred on _x, the first on the baseline _y; _rect is the box that holds them all.
    struct MessagePlace
    {
        QStringList _lines;
        int _x = 0;
        int _y = 0;
        int _step = 0;
        XCRect _rect;
    };
    MessagePlace PlaceMessage(const XCDC &dc, const String &text, HexCoord hex) const;
    void DrawCompass(XCDC *dc);
    // The elevations or the coordinates of the hexes of a rectangle in the font: a black shadow,
    // then white.
    void DrawHexTexts(XCDC *dc, const XCRect &rect, const XCFont &font, bool elevations);
    // The whole map, band after band of rows, into the writer.
    bool RenderSnapshot(XCImageRowWriter &writer, int width, int height, int band_rows);
    // The snapshot's drawing of a whole-map rectangle into a surface of that size that holds it
    // after a margin each way; the hexes of overlap pixels beyond its top and bottom drawn too.
    void DrawSnapshotPart(XCMemoryDC &dc, QSize surface, const XCRect &rect, QPoint margin,
                          int overlap);
    // How far beyond a part the snapshot draws hexes: at the oblique levels sprites reach over
    // rows, and the highest hex is lifted furthest.
    int SnapshotOverlap() const;
    // The window pixels of a whole-map rectangle, cut to the client and the buffer.
    XCRect WindowRect(const XCRect &rect) const;
    // The first draws of the variant generator of every hex of a column, made once per start-up.
    const std::uint32_t *VariantColumn(int column) const;
    void DrawGround2D(XCDC *dc, int column, int row) const;
    void DrawShore(XCDC *dc, int column, int row, std::span<const ShorePiece> pieces,
                   const SheetGroup &group) const;
    void DrawSymbol2D(XCDC *dc, int column, int row) const;
    void DrawSlopes2D(XCDC *dc, int column, int row) const;
    void DrawHexSides2D(XCDC *dc, int column, int row) const;
    void DrawLines2D(XCDC *dc, int column, int row) const;
    // A neighbour as the oblique rules read it.
    struct Near3D
    {
        bool _exists = false;
        int _level = 0;
        bool _water = false;  // a Water hex
        int _water_sides = 0; // its sides carrying a Stream or a Creek
        HexCoord _hex;
    };
    // The six neighbours in direction index order.
    using Around3D = std::array<Near3D, 6>;
    Around3D Surroundings3D(int column, int row) const;
    void DrawWater3D(XCDC *dc, int column, int row, int variant) const;
    void DrawGround3D(XCDC *dc, int column, int row, int variant) const;
    void DrawObstacles3D(XCDC *dc, int column, int row, const Around3D &around) const;
    void DrawDrops3D(XCDC *dc, int column, int row, const Around3D &around) const;
    void DrawBridges3D(XCDC *dc, int column, int row, const Around3D &around) const;
    void DrawFeature3D(XCDC *dc, int column, int row, int variant) const;
    StreamPieceList StreamPiecesOf(int column, int row, int layer, const Around3D &around) const;
    void StretchPredrawn(XCDC *dc, const XCRect &shown) const;
    // The lowest and highest elevation level of the map, read at start-up.
    void FindLevelSpan();

    // What the kept tiles depend on besides the map: the level, the display settings, the art.
    struct TerrainKey
    {
        int _zoom = -1;
        bool _slopes = false;
        bool _outlines = false;
        bool _contours = false;
        int _contour_colour = 0;
        int _contour_width = 0;
        std::uint64_t _art = 0;
        bool operator==(const TerrainKey &) const = default;
    };
    TerrainKey CurrentTerrainKey() const;
    // The terrain of a rectangle as the background draws it at a flat level: the area outside the
    // map, the hexes, the label symbols, the outlines and the contours.
    void DrawTerrainOf(XCDC *dc, const XCRect &rect);
    // Copies the terrain of a full redraw (or of a scroll's large strip) from the kept tiles when
    // they hold it; true when copied.
    bool CopyKeptTerrain(XCDC *dc, const XCRect &rect);
    // The kept tiles are for the current key and hold the whole-map rectangle.
    bool KeptTilesHold(const XCRect &rect);
    // Draws one tile the client shows and is not kept (starting anew where the tiles are for
    // another key or the hexes in view changed); false when none is left to draw.
    bool FillOneTile();
    void OnFillTimer();
    // After a drawing not from the fill: the fill waits for the program to be idle again.
    void PostponeFill();
    // The art the whole view's drawing converts asked of the system at once
    // (ArtSheet::Fetching): once a painting of the back buffer, when a part it converts is found
    // not in the system's cache (a level's art unused for a while), so that the rest of the
    // painting finds its parts read or on their way.
    void FetchViewArt();
    // Of the tiles not in the client, those shown longest ago given back while there are more
    // than KeptClients times the client's.
    void GiveBackOldTiles(int client_tiles);
    void DropTerrainPicture();
    // A change of level's give-back of the kept tiles: they are stale at once, and freed when
    // the event loop next turns, after the new level's picture has gone to the screen (freeing
    // hundreds of tiles costs milliseconds the player would wait for).
    void DropKeptPicturesAfterPaint();

    QTimer *_blink_timer;
    // The window pixels of the outline's rectangle with the outline hidden (0) and shown (1),
    // valid while the buffer's generation is the one the last tick left.
    struct BlinkPictures
    {
        XCRect _window;
        std::array<QImage, 2> _phase;
        std::uint64_t _generation = 0;
        bool _valid = false;
    };
    BlinkPictures _blink_pictures;
    // Where the window system allows, a tick's picture goes straight to the screen.
    XCScreenPatch _screen_patch;
    int _batch_depth = 0;
    bool _held = false;          // HoldRedrawsUntilPaint's, until the first paint
    bool _awaiting_size = false; // AwaitFirstSize's, until the first resize
    bool _in_paint = false;
    bool _fonts_prepared = false; // PrepareFonts asked for, after the first paint
    std::vector<XCRect> _pending;
    // The flat grid's outlines of a row of hexes, drawn as one batch; kept for the next row.
    std::vector<QPoint> _outline_points;
    std::vector<int> _outline_counts;
    int _lowest_level = 0;
    int _highest_level = 0;
    // Cache: the variant draw of every hex, column by column; an empty column is not made yet.
    mutable std::vector<std::vector<std::uint32_t>> _variant_draws;
    // FrontClip's regions about the hex's centre, by what sets their shape: the level, the
    // column's parity, the rectangle about the centre and how much higher each hex in front is.
    struct FrontClipShape
    {
        std::array<int, 8> _key;
        XCRegion _clip;
    };
    mutable std::vector<FrontClipShape> _front_clips;
    static bool _keep_terrain_pictures;
    static bool _keep_map_pictures;
    // PaintRect's background: drawn into the buffer at the view's place.
    bool _drawing_buffer = false;
    bool _terrain_from_picture = false;
    // What the terrain was drawn from on the map when a kept picture was begun: its size and
    // display values, every hex, and the label symbols.
    struct MapState
    {
        struct LabelMark
        {
            double _x = 0;
            double _y = 0;
            int _kind = 0;
            bool operator==(const LabelMark &) const = default;
        };
        std::array<int, 6> _values{};
        std::vector<Hex> _hexes; // column by column
        std::vector<LabelMark> _labels;
    };
    static MapState StateOf(const Map &map);
    // The map is as the state holds it wherever the terrain of a rectangle (whole-map pixels)
    // looks: its hexes and one more all round (shores, slopes and lines look at their
    // neighbours), the labels and the map's values.
    bool SameTerrain(const MapState &state, const XCRect &rect) const;
    // The kept terrain of a flat level: tiles on the whole map's grid, by their place.
    struct KeptTerrain
    {
        struct Tile
        {
            std::unique_ptr<XCDeviceBitmap> _bitmap;
            std::uint64_t _shown = 0; // when last in the client
        };
        static std::uint64_t Place(int tx, int ty)
        {
            return static_cast<std::uint64_t>(static_cast<std::uint32_t>(ty)) << 32 |
                   static_cast<std::uint32_t>(tx);
        }
        TerrainKey _key;
        MapState _state;
        std::unordered_map<std::uint64_t, Tile> _tiles;
        std::uint64_t _clock = 0;
    };
    std::unique_ptr<KeptTerrain> _kept;
    // Tiles of a level left, until the event loop frees them.
    std::vector<std::unique_ptr<KeptTerrain>> _kept_leaving;
    // Draws a tile into the kept terrain.
    std::unique_ptr<XCMemoryDC> _tile_dc;
    QTimer *_fill_timer;
    bool _fill_pending = false;
    bool _filling = false;
    // A scroll's exposed strip large enough to take its terrain from the whole map's picture
    // (a small one draws it: the picture's check of the map costs more).
    bool _strip_from_picture = false;
    // Goes up whenever a group of terrain sheets is loaded anew (the alternative art).
    mutable std::uint64_t _art_generation = 0;
    // The painting of the back buffer has had its view's art fetched (FetchViewArt).
    bool _art_fetched = false;
    int _art_fetches = 0;
};
