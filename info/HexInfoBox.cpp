// The unit, leader and anonymous boxes of the hex information panel.

#include "common/vulm/lib/Bitmap.h"
#include "common/vulm/lib/Xc.h"
#include "gr/ArtLayout.h"
#include "gr/MapDraw.h"
#include "info/HexInfo.h"
#include "info/HexInfoText.h"
#include "src/Ai/Control.h"
#include "src/Base/Side.h"

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

// A hidden unit's hex counts as seen when a spotting enemy stands this close.
constexpr int NearSightRange = 3;

// Places in a box, from its top-left corner.
constexpr QPoint UnitPictureAt(13, 5);
constexpr QPoint PortraitAt(12, 1);
constexpr QPoint UnknownPictureAt(10, 3);
constexpr QPoint NameStripAt(2, 81);
constexpr QPoint TabStripAt(2, 2);
constexpr int NameLineLeft = 3;
constexpr int NameLineTop = 83;
constexpr int NameLineHeight = 11;
// The name lines keep this far from either end of their strip.
constexpr int NameStripInset = 1;
constexpr QPoint UnitSymbolAt(89, 88);
constexpr QPoint LeaderSymbolAt(68, 84);
constexpr int SymbolSize = 32;
constexpr int StatLeft = 98;
constexpr int StatTop = 6;
// Less than StatHeight on purpose of layout: the first rectangle spans 6 to 24 and the second 20
// to 38. They overlap by 4, which works because LineFormat sets the text at the top of its
// rectangle.
constexpr int StatStep = 14;
constexpr int StatHeight = 18;
constexpr XCRect FormationStateRect{112, 98, 0, 116}; // right: the box's width
constexpr XCRect EchelonLetterRect{83, 68, 103, 88};
constexpr QPoint TabLinesAt(3, 4);
constexpr QPoint LeaderRatingsAt(6, 84);
// The three ratings start at 84, 95 and 106, closer together than their rectangles are high, as
// with the stat lines.
constexpr int LeaderRatingStep = 11;
constexpr int LeaderRatingHeight = 18;
// The banner slots, in the order they are used.
constexpr std::array<int, 4> BannerSlots = {25, 41, 57, 9};
constexpr int BannerLeft = 3;
constexpr int BannerHeight = 20;
// "Info/Anon": a row per side, cell 0 the unknown figure, replacement leaders after it.
constexpr int AnonRowCells = 12;

// The box pictures' frame, inside their edge: the lines end before it.
constexpr int BoxFrame = 4;

// DT_NOPREFIX keeps an ampersand in a name as a plain character instead of an underline mark.
// DT_SINGLELINE is also what makes DT_VCENTER take effect where callers add it.
constexpr unsigned LineFormat = DT_SINGLELINE | DT_NOPREFIX;
constexpr unsigned CentredFormat = DT_CENTER | DT_SINGLELINE | DT_NOPREFIX;

QString Text(const char *text)
{
    return QString::fromLatin1(text);
}

// A rating of 0 is G, down to A for 6.
QChar Letter(int rating)
{
    return QChar::fromLatin1(RatingLetter(rating));
}

// The place of cell n of a picture sheet of 12 cells to a row.
QPoint CellOrigin(int n, int width, int height)
{
    // With 12 columns, cell 14 is column 2 of row 1. A negative n would give a place outside the
    // sheet, so DrawCell turns it away first.
    return {(n % PictureColumns) * width, (n / PictureColumns) * height};
}

void DrawCell(XCDC *dc, const XcPicture *sheet, QPoint at, int cell, int width, int height)
{
    // A missing sheet or a negative picture number draws nothing and leaves the box picture
    // showing in that place.
    if (sheet == nullptr || cell < 0) return;
    sheet->Draw(dc, {at.x(), at.y(), at.x() + width, at.y() + height},
                CellOrigin(cell, width, height));
}

int MovementLeft(const Control &engine, const Counter &counter)
{
    // The floor matters when more has been used than the allowance now gives: 8 allowed and 10
    // used reads 0, not -2.
    return std::max(0, engine.MovementAllowance(counter) - counter._movement_used);
}

// "A", "C", "D" or "B" for an army, corps, division or brigade.
const char *EchelonLetter(const Item *formation)
{
    constexpr std::array<const char *, 4> letters = {"A", "C", "D", "B"};
    const int type = formation == nullptr ? -1 : formation->Type();
    // The type is the index into the letters, so ItemArmy to ItemBrigade must run from 0 to 3 in
    // that order. The range test also catches the -1 of a null formation, and both it and other
    // types give an empty text.
    return type >= ItemArmy && type <= ItemBrigade ? letters[static_cast<std::size_t>(type)] : "";
}

} // namespace

// Gathers once per box what its drawing methods ask about fog, capture and enemy contact, so that
// they all decide from the same answers. The side is set first because the later facts are worked
// out from it; a counter without an item gets side -1.
HexInfo::BoxFacts HexInfo::FactsOf(const Counter &counter, bool selected) const
{
    BoxFacts facts;
    facts._counter = &counter;
    facts._side = counter._item == nullptr ? -1 : counter._item->_side;
    facts._selected = selected;
    const int x = _hex._x;
    const int y = _hex._y;
    facts._hidden = _engine->HasFogOfWar(facts._side);
    // Captured means that the hex belongs to another side with an effective unit in it. An overrun
    // counter is left out here, though DrawBanners still marks it in such a hex.
    facts._captured = facts._side != _engine->HexSide(x, y) && _engine->HasEffectiveUnit(x, y) &&
                      !counter.Has(CounterOverrun);
    // The side test comes first so that the zone of control is not asked about for side -1.
    facts._in_zoc = facts._side >= 0 && _engine->InEnemyZoc(x, y, facts._side);
    return facts;
}

// The sheet holds four pictures of box size: unselected and selected across, and one row per side
// down. A selected Confederate box therefore starts at (width, height). Every other side, -1
// included, uses the upper row. The sheet must not be null.
void HexInfo::DrawBoxPicture(XCDC *dc, const XcPicture *sheet, QSize box,
                             const BoxFacts &facts) const
{
    const int row = facts._side == ConfederateSide ? 1 : 0;
    const QPoint source((facts._selected ? 1 : 0) * box.width(), row * box.height());
    sheet->Draw(dc, {0, 0, box.width(), box.height()}, source);
}

// ---------------------------------------------------------------- unit boxes

void HexInfo::DrawUnitBox(XCDC *dc, const Counter &counter, bool selected)
{
    // The viewport origin moves to the cursor first, so everything drawn below can use places
    // counted from the box's own corner.
    const BoxFacts facts = FactsOf(counter, selected);
    const QSize box = UnitBoxSize();
    dc->SetViewportOrg(_cursor_x, _cursor_y);
    DrawBoxPicture(dc, _unit_box.get(), box, facts);
    if (counter._item != nullptr) {
        // The tab view names the unit's kind, weapon and formations, so a hidden unit keeps the
        // ordinary view unless it is captured.
        if (_tab_view && !(facts._hidden && !facts._captured))
            DrawUnitTabView(dc, facts, box.width());
        else
            DrawUnitView(dc, facts, box.width());
    }
    // The origin goes back before the cursor moves on, so later drawing is not shifted by this
    // box. The cursor advances even for a counter without an item, which still takes up its place
    // in the panel.
    dc->SetViewportOrg(0, 0);
    if (IsVertical())
        _cursor_y += box.height();
    else
        _cursor_x += box.width();
}

// The lines on the right are stacked by StatLine through _line_y, so the order of the calls is the
// order on screen, and a line that is left out leaves no gap. The symbol, formation state and
// banners have fixed places and do not move _line_y.
void HexInfo::DrawUnitView(XCDC *dc, const BoxFacts &facts, int box_width)
{
    const Counter &counter = *facts._counter;
    const Portraits &sheets = PortraitSheets();
    DrawCell(dc, (_unit_box_colour ? sheets._units_colour : sheets._units).get(), UnitPictureAt,
             counter._item->PictureNumber(), UnitPictureWidth, UnitPictureHeight);
    DrawNameStrips(dc);
    DrawNameLines(dc, facts);
    DrawFormationSymbol(dc, counter, UnitSymbolAt);
    // _line_y still holds the end of the box drawn before, so it must be set back before the first
    // StatLine.
    _line_y = StatTop;
    DrawStrengthLines(dc, facts, box_width);
    DrawQualityLine(dc, facts, box_width);
    const int range = _engine->WeaponMaxRange(counter._item->WeaponCode());
    // A range of 0 gives no line at all. A hidden unit's range is a question mark until it is
    // captured.
    if (range != 0) {
        const bool unknown = facts._hidden && !facts._captured;
        StatLine(dc, unknown ? Text("Range ?") : QStringLiteral("Range %1").arg(range), TextColour,
                 box_width);
    }
    DrawPhaseLine(dc, facts, box_width);
    DrawFatigueLine(dc, facts, box_width);
    const String extra = ItemExtraText(counter._item);
    if (!extra.IsEmpty()) StatLine(dc, PanelText(extra), AttentionColour, box_width);
    DrawFormationState(dc, counter, box_width);
    DrawBanners(dc, facts);
}

// Draws one line at _line_y and steps down, so it may be called only after the view has set
// _line_y.
void HexInfo::StatLine(XCDC *dc, const QString &text, Colour colour, int box_width)
{
    // The font is fitted to the space before the frame, while the rectangle below reaches the
    // box's full width. In a box 200 wide the text gets 200 - 4 - 98 = 98.
    dc->SelectObject(Fitted(_bold_font, text, box_width - BoxFrame - StatLeft));
    ShadowText(dc, text, {StatLeft, _line_y, box_width, _line_y + StatHeight}, LineFormat, colour);
    _line_y += StatStep;
}

void HexInfo::DrawNameStrips(XCDC *dc) const
{
    const int h = PictureHeight(_unit_name);
    // The second strip starts one pixel before the first ends, so their edges share a row. A strip
    // 14 high would be drawn at 81 and 94.
    for (const int y : {NameStripAt.y(), NameStripAt.y() + h - 1})
        DrawWhole(dc, *_unit_name, NameStripAt.x(), y);
}

// Collects the lines first and draws them afterwards, so an absent line lets the next one move up.
// Each push to lines needs a matching push to colours, since the drawing loop reads both by the
// same index.
void HexInfo::DrawNameLines(XCDC *dc, const BoxFacts &facts) const
{
    const Counter &counter = *facts._counter;
    QStringList lines;
    std::vector<Colour> colours;
    // Fog hides the name only while the unit is neither in an enemy zone of control nor captured.
    if (facts._hidden && !facts._in_zoc && !facts._captured) {
        lines << Text("Unknown");
        colours.push_back(TextColour);
    } else {
        lines << PanelText(counter.Name());
        colours.push_back(TextColour);
        const Item *formation = counter.Formation();
        // A counter can stand for its own formation; the second test keeps its name from appearing
        // twice.
        if (formation != nullptr && formation != counter._item) {
            lines << PanelText(formation->_name);
            // A leader who is with a formation without commanding it has that formation's name in
            // the attention colour.
            const bool attached = counter.IsLeader() && !counter.IsCommandingLeader();
            colours.push_back(attached ? AttentionColour : TextColour);
        }
        QStringList joined;
        // These states share one line, for example "Detached/Mixed". "Mounted" may show for a
        // hidden leader whose name is known, but the other two need a unit that is not hidden at
        // all.
        if (counter.IsLeader() && counter.IsColumn()) joined << Text("Mounted");
        if (!facts._hidden && counter.Has(CounterDetached)) joined << Text("Detached");
        if (!facts._hidden && _engine->HasMixedOrganization(_hex._x, _hex._y, counter))
            joined << Text("Mixed");
        if (!joined.isEmpty()) {
            lines << joined.join('/');
            colours.push_back(TextColour);
        }
    }
    const int strip = PictureWidth(_unit_name);
    const int right = NameLineLeft + strip;
    for (int i = 0; i < lines.size(); ++i) {
        const int top = NameLineTop + i * NameLineHeight;
        // A name wider than the strip is condensed to it, or its ends would be cut off.
        dc->SelectObject(Fitted(_name_font, lines[i], strip - 2 * NameStripInset));
        ShadowText(dc, lines[i], {NameLineLeft, top, right, top + NameLineHeight}, CentredFormat,
                   colours[static_cast<std::size_t>(i)]);
    }
}

void HexInfo::DrawFormationSymbol(XCDC *dc, const Counter &counter, QPoint at) const
{
    if (SymbolSheet == nullptr) return;
    TransparentColours(dc);
    // An index of 6 or more falls back to the first direction, so that the cell stays within the
    // six of its formation. Column is tested before skirmishers and wins when both hold.
    const int facing = DirectionIndex(counter._facing);
    const int index = facing < 6 ? facing : 0;
    const int cell = counter.IsColumn()                ? FormationColumnCell + index
                     : counter.Has(CounterSkirmishers) ? FormationSkirmishCell + index
                                                       : FormationLineCell + index;
    const QPoint source((cell % SymbolColumns) * SymbolSize, (cell / SymbolColumns) * SymbolSize);
    SymbolSheet->Draw(dc, {at.x(), at.y(), at.x() + SymbolSize, at.y() + SymbolSize}, source);
}

// Tells whether even the leading digit of a hidden strength is withheld. That happens only under
// extreme fog of war, in a hex that is not clear, not visible or dug in, and with no spotter
// within NearSightRange.
bool HexInfo::HiddenStrengthMasked(const BoxFacts &facts) const
{
    const Control &engine = *_engine;
    const int x = _hex._x;
    const int y = _hex._y;
    if ((engine._options & OptionExtremeFogOfWar) == 0) return false;
    // A trench does not cover a unit in column.
    const bool dug_in = engine.TestHexFlags(x, y, HexTrench) && !facts._counter->IsColumn();
    if (!engine.IsNotClear(x, y) && engine.IsHexVisible(x, y) && !dug_in) return false;
    return !engine.CanSideSeeHex(x, y, facts._side, NearSightRange);
}

// Turns a strength into a rough figure: the leading part, cut and not rounded, followed by an X
// for each digit dropped. So 45 gives "4X", 345 gives "3XX" and 12500 gives "12XXX". When masked,
// the number becomes one more X, and 345 reads "XXX". Unlimbered guns are handled apart and have
// no such rough figure.
QString HexInfo::HiddenStrengthText(const BoxFacts &facts) const
{
    const Counter &counter = *facts._counter;
    const Control &engine = *_engine;
    const int strength = counter._strength;
    const QString unit = Text(StrengthUnitName(counter._item, strength));
    if (counter._item->HasGuns() && !counter.IsColumn()) {
        // Unlimbered guns show their number unless dug in, unseen, under extreme fog of war.
        const bool dug_in = (engine._options & OptionExtremeFogOfWar) != 0 &&
                            engine.TestHexFlags(_hex._x, _hex._y, HexTrench) &&
                            !engine.CanSideSeeHex(_hex._x, _hex._y, facts._side, NearSightRange);
        return dug_in ? "X " + unit : QStringLiteral("%1 %2").arg(strength).arg(unit);
    }
    // Below ten the leading digit would be the exact strength, so it is withheld whether masked or
    // not.
    if (strength < 10) return "X " + unit;
    const bool masked = HiddenStrengthMasked(facts);
    struct Magnitude
    {
        int _limit;
        int _divisor;
        const char *_marks;
    };
    constexpr std::array<Magnitude, 3> magnitudes = {
        {{100, 10, "X"}, {1000, 100, "XX"}, {0, 1000, "XXX"}}};
    for (const Magnitude &m : magnitudes) {
        // A limit of 0 means no upper bound, so the last row takes every strength from 1000 up and
        // must stay last.
        if (m._limit != 0 && strength >= m._limit) continue;
        const QString marks = Text(m._marks);
        return masked ? "X" + marks + ' ' + unit
                      : QString::number(strength / m._divisor) + marks + ' ' + unit;
    }
    // Not reached while the table ends with an unbounded row; it only gives the function a result
    // on every path.
    return {};
}

void HexInfo::DrawStrengthLines(XCDC *dc, const BoxFacts &facts, int box_width)
{
    const Counter &counter = *facts._counter;
    // The hidden case also draws two lines, so the lines below stand at the same height for hidden
    // and known units.
    if (facts._hidden) {
        StatLine(dc, HiddenStrengthText(facts), TextColour, box_width);
        StatLine(dc, Text("Strength ?"), TextColour, box_width);
        return;
    }
    const int full = counter._item->Strength();
    const Colour colour = counter._strength < full ? AttentionColour : TextColour;
    StatLine(dc,
             QStringLiteral("%1 %2")
                 .arg(counter._strength)
                 .arg(Text(StrengthUnitName(counter._item, counter._strength))),
             colour, box_width);
    // An item with a full strength of 0 reads 0% instead of dividing by zero. The division cuts
    // the fraction: 200 of 300 gives 66.
    const int percent = full == 0 ? 0 : counter._strength * 100 / full;
    StatLine(dc, QStringLiteral("Strength %1%").arg(percent), TextColour, box_width);
}

void HexInfo::DrawQualityLine(XCDC *dc, const BoxFacts &facts, int box_width)
{
    const Counter &counter = *facts._counter;
    const Item &item = *counter._item;
    if (item.Type() == ItemSupply) return;
    // Contact with the enemy gives away quality although the unit stays hidden; strength and
    // fatigue do not follow this rule.
    if (facts._hidden && !facts._in_zoc) {
        StatLine(dc, Text("Quality ?"), TextColour, box_width);
        return;
    }
    const int rating = counter.RatingOrOne();
    QString text = QStringLiteral("Quality ") + Letter(rating);
    // A gunboat's count follows its letter directly: rating 4 and count 2 read "Quality C2".
    if (item.Type() == ItemGunboat) text += QString::number(item.Count());
    // The letter remains the unit's own rating. Only the colour tells that its morale in this hex
    // is lower at present.
    const bool shaken = _engine->MoraleValue(counter, _hex._x, _hex._y) < rating;
    StatLine(dc, text, shaken ? AttentionColour : TextColour, box_width);
}

// Shared by the unit view and the leader tab view. The B for boats follows the number directly, as
// in "Movement 5B".
QString HexInfo::MovementText(const Counter &counter) const
{
    QString text = QStringLiteral("Movement %1").arg(MovementLeft(*_engine, counter));
    if (counter.Has(CounterInBoats)) text += 'B';
    return text;
}

// Draws exactly one line on every path, so the fatigue line below keeps its height. The side whose
// turn it is sees what its unit can still do in the fire and melee phases; all other cases fall
// through to the general state.
void HexInfo::DrawPhaseLine(XCDC *dc, const BoxFacts &facts, int box_width)
{
    const Counter &counter = *facts._counter;
    const int phase = _engine->CurrentPhase();
    const bool phasing = facts._side == _engine->CurrentSide();
    const HexCoord at(_hex._x, _hex._y);
    if (phasing && (phase == DefensiveFirePhase || phase == OffensiveFirePhase)) {
        if (counter.Has(CounterFired))
            StatLine(dc, Text("Has Fired"), AttentionColour, box_width);
        else
            StatLine(
                dc,
                Text(_engine->CanUnitFire(counter, at, false, false) ? "Can Fire" : "Cannot Fire"),
                TextColour, box_width);
        return;
    }
    if (phasing && phase == MeleePhase) {
        if (counter.Has(CounterAttacking))
            StatLine(dc, Text("Attacking"), AttentionColour, box_width);
        else if (counter.Has(CounterMeleed))
            StatLine(dc, Text("Has Meleed"), AttentionColour, box_width);
        else
            StatLine(dc, Text(_engine->CanUnitAttack(counter) ? "Can Melee" : "Cannot Melee"),
                     TextColour, box_width);
        return;
    }
    // The order decides what fog conceals: a finished melee is tested before it and shows even for
    // a hidden unit, while attacking, fired and movement come after it.
    if (counter.Has(CounterMeleed))
        StatLine(dc, Text("Has Meleed"), AttentionColour, box_width);
    else if (facts._hidden)
        StatLine(dc, Text("Movement ?"), TextColour, box_width);
    else if (counter.Has(CounterAttacking))
        StatLine(dc, Text("Attacking"), AttentionColour, box_width);
    else if (counter.Has(CounterFired))
        StatLine(dc, Text("Has Fired"), AttentionColour, box_width);
    else
        StatLine(dc, MovementText(counter),
                 counter._movement_used > 0 ? AttentionColour : TextColour, box_width);
}

void HexInfo::DrawFatigueLine(XCDC *dc, const BoxFacts &facts, int box_width)
{
    const Counter &counter = *facts._counter;
    if (facts._hidden) {
        StatLine(dc, Text("Fatigue ?"), TextColour, box_width);
        return;
    }
    const QString text = counter._fatigue == _engine->_pdata._max_fatigue
                             ? Text("Max Fatigue")
                             : QStringLiteral("Fatigue %1").arg(counter._fatigue);
    // The clamp keeps the level a valid index into the colours. A fatigue of 0 takes the plain
    // text colour whatever its level.
    const int level = std::clamp(_engine->FatigueLevel(counter), 0, 2);
    const Colour colour =
        counter._fatigue == 0 ? TextColour : FatigueColours[static_cast<std::size_t>(level)];
    StatLine(dc, text, colour, box_width);
}

void HexInfo::DrawFormationState(XCDC *dc, const Counter &counter, int box_width) const
{
    const Item &item = *counter._item;
    const bool column = counter.IsColumn();
    // The first match wins, so emplaced outranks the rest, and cavalry is described by its horses
    // before the test for guns. Skirmishers are named only when not in column.
    const char *state = counter.Has(CounterEmplaced)      ? "Emplaced"
                        : item.Arm() == ArmCavalry        ? (column ? "Mounted" : "Dismounted")
                        : item.HasGuns()                  ? (column ? "Limbered" : "Unlimbered")
                        : column                          ? "Column"
                        : counter.Has(CounterSkirmishers) ? "Skirmishers"
                                                          : "Line";
    XCRect rect = FormationStateRect;
    rect._right = box_width;
    dc->SelectObject(Fitted(_bold_font, Text(state), box_width - BoxFrame - rect._left));
    ShadowText(dc, Text(state), rect, LineFormat, TextColour);
}

// Four groups of tests add at most one banner each, so there are never more than the four
// BannerSlots. A fifth group would need a fifth slot. Within a group the first match wins, and the
// banners found fill the slots without gaps: two of them stand at 25 and 41, and a fourth goes
// above the others at 9.
void HexInfo::DrawBanners(XCDC *dc, const BoxFacts &facts) const
{
    const Counter &counter = *facts._counter;
    const bool gunboat = counter._item->Type() == ItemGunboat;
    struct Banner
    {
        const char *_text;
        Colour _colour;
    };
    std::vector<Banner> banners;
    if (counter.IsRouted())
        banners.push_back({gunboat ? " DISABLED " : " ROUTED ", BannerRed});
    else if (counter.IsDisrupted() && !counter.IsUncrewed())
        banners.push_back({gunboat ? " DAMAGED " : " DISRUPTED ", BannerRed});
    // Held by the other side's effective units: taken, or overrun when the battery was.
    const bool taken = facts._side != _engine->HexSide(_hex._x, _hex._y) &&
                       _engine->HasEffectiveUnit(_hex._x, _hex._y);
    // Spiked outranks taken, and taken outranks uncrewed. The ammunition banners come last and are
    // withheld from a hidden unit.
    if (counter.Has(CounterSpiked))
        banners.push_back({" SPIKED ", BannerOrange});
    else if (taken)
        banners.push_back({counter.Has(CounterOverrun) ? " OVERRUN " : " CAPTURED ", BannerOrange});
    else if (counter.IsUncrewed())
        banners.push_back({" UNCREWED ", BannerOrange});
    else if (!facts._hidden && counter.Has(CounterOutOfAmmo))
        banners.push_back({" NO AMMO ", BannerOrange});
    else if (!facts._hidden && counter.Has(CounterLowAmmo))
        banners.push_back({" LOW AMMO ", BannerOrange});
    // Isolation shows through the fog, while fixed does not.
    if (counter.Has(CounterIsolated))
        banners.push_back({" ISOLATED ", BannerRed});
    else if (!facts._hidden && counter.Has(CounterFixed))
        banners.push_back({" FIXED ", BannerOrange});
    if (counter.Has(CounterBuildingWorks))
        banners.push_back({counter.IsColumn() ? " Entrenching " : " Breastworks ", BannerWhite});
    else if (counter.Has(CounterRepairingBridge))
        banners.push_back({" Repairing ", BannerWhite});
    else if (counter.Has(CounterDismounting))
        banners.push_back({" Dismounting ", BannerWhite});
    dc->SelectObject(_bold_font);
    const int right = BannerLeft + PictureWidth(_unit_name);
    for (std::size_t i = 0; i < banners.size(); ++i) {
        const int top = BannerSlots[i];
        OutlineText(dc, Text(banners[i]._text), {BannerLeft, top, right, top + BannerHeight},
                    CentredFormat | DT_VCENTER, banners[i]._colour);
    }
}

// Stacks strips that overlap by one pixel while two more strip heights remain free below. With
// strips 14 high in a box of 120 they stand at 2, 15, 28, 41, 54 and 67; at 80 the sum would be
// 122. The test on h keeps a height of 0 from looping without end.
void HexInfo::DrawTabStrips(XCDC *dc, int box_height) const
{
    const int h = PictureHeight(_unit_name);
    for (int y = TabStripAt.y(); h > 0 && y + h + 2 * h <= box_height; y += h - 1)
        DrawWhole(dc, *_unit_name, TabStripAt.x(), y);
}

void HexInfo::DrawOrganisationLines(XCDC *dc, const Counter &counter, int box_height) const
{
    // One line to a strip: the counter, then its formation and every formation above it.
    QStringList lines{PanelText(counter.Name())};
    // The walk goes up through the parents and stops at the top, or at the counter's own item so
    // that its name is not repeated.
    for (const Item *up = counter.Formation(); up != nullptr && up != counter._item;
         up = up->_parent)
        lines << PanelText(up->_name);
    const int step = PictureHeight(_unit_name) - 1;
    const int strip = PictureWidth(_unit_name);
    const int right = TabLinesAt.x() + strip;
    int y = TabLinesAt.y();
    for (const QString &line : lines) {
        // Matches the end of DrawTabStrips, so that a line has a strip beneath it. In the same
        // example, with a step of 13, the last line stands at 69. Formations higher up that find
        // no room are left out.
        if (step <= 0 || y + 3 * step > box_height) break;
        dc->SelectObject(Fitted(_name_font, line, strip - 2 * NameStripInset));
        ShadowText(dc, line, {TabLinesAt.x(), y, right, y + step}, CentredFormat, TextColour);
        y += step;
    }
}

void HexInfo::DrawUnitTabView(XCDC *dc, const BoxFacts &facts, int box_width)
{
    const Counter &counter = *facts._counter;
    const Item &item = *counter._item;
    const int box_height = UnitBoxSize().height();
    // The strips are drawn before any text, since they would otherwise cover the names.
    DrawTabStrips(dc, box_height);
    _line_y = StatTop;
    StatLine(dc, Text(UnitKindName(&item)), TextColour, box_width);
    const char *weapon = Pdata::WeaponName(item.WeaponCode());
    // A unit whose weapon has an empty name gets no line for it, and the next line moves up.
    if (weapon[0] != '\0') StatLine(dc, Text(weapon), TextColour, box_width);
    if (_engine->IsIndirectFireWeapon(item))
        StatLine(dc, Text("Indirect Fire"), TextColour, box_width);
    DrawOrganisationLines(dc, counter, box_height);
}

// ---------------------------------------------------------------- leader boxes

void HexInfo::DrawLeaderBox(XCDC *dc, const Counter &counter, bool selected)
{
    // Works like DrawUnitBox, with the origin moved to the cursor and put back afterwards.
    const BoxFacts facts = FactsOf(counter, selected);
    // The vertical panel is as wide as a unit box: leaders take the unit box picture there.
    const QSize box = IsVertical() ? UnitBoxSize() : LeaderBoxSize();
    dc->SetViewportOrg(_cursor_x, _cursor_y);
    DrawBoxPicture(dc, (IsVertical() ? _unit_box : _leader_box).get(), box, facts);
    if (counter._item != nullptr) {
        // Fog alone rules out the tab view for a leader; capture does not reopen it as it does for
        // a unit.
        if (!_tab_view || facts._hidden)
            DrawLeaderView(dc, facts);
        else
            DrawLeaderTabView(dc, facts, box.width());
    }
    dc->SetViewportOrg(0, 0);
    if (IsVertical())
        _cursor_y += LeaderBoxSize().height();
    else
        _cursor_x += LeaderBoxSize().width();
}

void HexInfo::DrawLeaderView(XCDC *dc, const BoxFacts &facts) const
{
    const Counter &counter = *facts._counter;
    // The side picks a row of the anonymous sheet, so a side outside 0 and 1 is brought to the
    // nearest row.
    const int side = std::clamp(facts._side, 0, 1);
    const int picture = counter._item->PictureNumber();
    const Portraits &sheets = PortraitSheets();
    const XcPicture *anon = (_unit_box_colour ? sheets._anon_colour : sheets._anon).get();
    // A replacement leader has an anonymous portrait even when known. The double remainder wraps
    // any picture number, negative ones too, and the 1 added skips the unknown figure: picture 0
    // gives cell 1 and picture -1 gives cell AnonReplacements, both counted from the start of the
    // side's row.
    if (counter.Has(CounterReplacementLeader))
        DrawCell(dc, anon, PortraitAt,
                 side * AnonRowCells +
                     (picture % AnonReplacements + AnonReplacements) % AnonReplacements + 1,
                 PortraitWidth, PortraitHeight);
    else if (facts._hidden && !facts._in_zoc)
        DrawCell(dc, anon, PortraitAt, side * AnonRowCells, PortraitWidth, PortraitHeight);
    else
        DrawCell(dc, (_unit_box_colour ? sheets._leaders_colour : sheets._leaders).get(), PortraitAt,
                 picture,
                 PortraitWidth, PortraitHeight);
    DrawNameStrips(dc);
    DrawNameLines(dc, facts);
    // A hidden leader in an enemy zone of control has shown portrait and name by now; his command
    // and fixed state stay concealed.
    if (facts._hidden) return;
    dc->SelectObject(_bold_font);
    if (counter.IsCommandingLeader())
        ShadowText(dc, Text(EchelonLetter(counter.Formation())), EchelonLetterRect,
                   CentredFormat | DT_VCENTER,
                   counter.IsDisrupted() ? AttentionColour : TextColour);
    // This is a leader's only banner, so it takes the first slot.
    if (counter.Has(CounterFixed)) {
        const int top = BannerSlots[0];
        OutlineText(dc, Text(" FIXED "),
                    {BannerLeft, top, BannerLeft + PictureWidth(_unit_name), top + BannerHeight},
                    CentredFormat | DT_VCENTER, BannerOrange);
    }
}

// Called only for a leader who is not hidden, so it shows his ratings without asking about fog.
void HexInfo::DrawLeaderTabView(XCDC *dc, const BoxFacts &facts, int box_width) const
{
    const Counter &counter = *facts._counter;
    const int box_height = LeaderBoxSize().height();
    DrawTabStrips(dc, box_height);
    DrawFormationSymbol(dc, counter, LeaderSymbolAt);
    DrawOrganisationLines(dc, counter, box_height);
    const int current = counter._strength;
    // A replacement leader is measured against 1, not against the strength of the item he stands
    // in for. The base is added only when it differs: current 4 and base 5 read "Command C [B]",
    // while a replacement at 1 reads just "Command F".
    const int base = counter.Has(CounterReplacementLeader) ? 1 : counter._item->Strength();
    QString command = QStringLiteral("Command ") + Letter(current);
    if (base != current) command += QStringLiteral(" [") + Letter(base) + ']';
    const std::array<std::pair<QString, Colour>, 3> lines = {{
        {command, counter.IsDisrupted() ? AttentionColour : TextColour},
        {QStringLiteral("Leadership ") + Letter(counter.RatingOrOne()), TextColour},
        {MovementText(counter), TextColour},
    }};
    // Must follow DrawOrganisationLines, which leaves a name font selected.
    dc->SelectObject(_small_font);
    int y = LeaderRatingsAt.y();
    for (const auto &[text, colour] : lines) {
        ShadowText(dc, text, {LeaderRatingsAt.x(), y, box_width, y + LeaderRatingHeight},
                   LineFormat, colour);
        y += LeaderRatingStep;
    }
}

// ---------------------------------------------------------------- a hex in contact

void HexInfo::DrawAnonymousBox(XCDC *dc)
{
    // There is no counter here, only the side that holds the hex, so nothing about the unit itself
    // can be shown.
    const int side = _engine->HexSide(_hex._x, _hex._y);
    BoxFacts facts;
    // Only the side is filled in. The facts must not be passed to a method that reads _counter.
    facts._side = side;
    const QSize box = UnitBoxSize();
    dc->SetViewportOrg(_cursor_x, _cursor_y);
    DrawBoxPicture(dc, _unit_box.get(), box, facts);
    // The unknown figures stand side by side, the Confederate one on the right, so only x changes
    // with the side.
    const QPoint source(side == ConfederateSide ? UnitPictureWidth : 0, 0);
    TransparentColours(dc);
    _unknown->Draw(dc,
                   {UnknownPictureAt.x(), UnknownPictureAt.y(),
                    UnknownPictureAt.x() + UnitPictureWidth,
                    UnknownPictureAt.y() + UnitPictureHeight},
                   source);
    const int w = PictureWidth(_unit_name);
    const int h = PictureHeight(_unit_name);
    DrawWhole(dc, *_unit_name, NameStripAt.x(), NameStripAt.y());
    dc->SelectObject(_name_font);
    ShadowText(dc, Text("Unknown"),
               {NameLineLeft, NameStripAt.y(), NameLineLeft + w, NameStripAt.y() + h},
               CentredFormat | DT_VCENTER, TextColour);
    // Set back here as in the unit views, because StatLine draws wherever _line_y stands.
    _line_y = StatTop;
    StatLine(dc, Text("Unknown"), TextColour, box.width());
    dc->SetViewportOrg(0, 0);
    if (IsVertical())
        _cursor_y += box.height();
    else
        _cursor_x += box.width();
}
