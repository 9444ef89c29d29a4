// The status layer's report dialogs: strengths, objectives, supply sources, casualties, victory and
// locations.

#include "common/addons/lib/Logging.h"
#include "common/platform/ControlId.h"
#include "common/platform/DialogUnits.h"
#include "src/Base/Date.h"
#include "src/Base/Maplabel.h"
#include "src/Base/Side.h"
#include "src/Scenario/Count.h"
#include "src/Scenario/Scenario.h"
#include "zrk/DialogParts.h"
#include "zrk/ReinfM.h"
#include "zrk/StatusM.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextOption>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

namespace {

// In dialog units, like the other sizes of the templates here. MapDialogRect turns them into
// pixels using the dialog's font, so a layout grows with its font.
constexpr int LabelHeight = 9;
constexpr int PercentScale = 100;

constexpr int StayLeft = 8;

// The format must take exactly two ints. With "%3d, %3d", 5 and 12 give "  5,  12". Output beyond
// 63 characters is cut off, so the buffer cannot overflow.
std::string Printf(const char *format, int a, int b)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// A label of a template at dialog units.
QLabel *AddLabel(QWidget &dialog, const char *text, QRect units, int id = 0)
{
    return MakeDialogLabel(dialog, QString::fromLatin1(text), units, id);
}

// The pair of side lists of the strength and casualty templates: the Union's above, the
// Confederacy's below, each under its label.
void BuildTwoLists(CSmartDialog &dialog, QSize units, QListWidget *lists[2],
                   const char *first_label, int first_label_id, const char *second_label,
                   int second_label_id)
{
    // The four margins lie above the first label, between the first list and the second label,
    // between the second list and the buttons, and below the buttons. What remains is halved, and
    // an odd unit goes to the gap above the buttons.
    const int list_height =
        (units.height() - 4 * DialogMargin - DialogButtonHeight - 2 * LabelHeight) / 2;
    const int width = units.width() - 2 * DialogMargin;
    int y = DialogMargin;
    AddLabel(dialog, first_label, {DialogMargin, y, width, LabelHeight}, first_label_id);
    y += LabelHeight;
    // The dialog is the parent and deletes both lists; the array only borrows them.
    lists[0] = new QListWidget(&dialog);
    SetControlId(lists[0], DialogListId);
    lists[0]->setGeometry(MapDialogRect(dialog.font(), {DialogMargin, y, width, list_height}));
    y += list_height + DialogMargin;
    AddLabel(dialog, second_label, {DialogMargin, y, width, LabelHeight}, second_label_id);
    y += LabelHeight;
    lists[1] = new QListWidget(&dialog);
    SetControlId(lists[1], DialogSecondListId);
    lists[1]->setGeometry(MapDialogRect(dialog.font(), {DialogMargin, y, width, list_height}));
    const int buttons_y = units.height() - DialogMargin - DialogButtonHeight;
    // Two buttons of 50 units with a gap of 10, centred together: at a width of 194 they cover 42
    // to 92 and 102 to 152.
    AddDialogButton(dialog, {DialogOkId, "OK"},
                    {units.width() / 2 - 55, buttons_y, 50, DialogButtonHeight});
    AddDialogButton(dialog, {DialogHelpId, "Help"},
                    {units.width() / 2 + 5, buttons_y, 50, DialogButtonHeight});
    dialog.resize(MapDialogRect(dialog.font(), {0, 0, units.width(), units.height()}).size());
    // Focus given to the dialog itself goes on to the first list, so the arrow keys work there at
    // once.
    dialog.setFocusProxy(lists[0]);
}

// One token of an objective value text, filtered.
std::string FilterToken(const std::string &token, const ObjectiveFog &fog)
{
    const bool x = fog._extreme;
    const int s = fog._side;
    const bool a = fog._ai_fog;
    const bool o = fog._opponent_fog;
    // In a pair the first number goes with side 0 and the second with side 1. Under the extreme
    // rule the hidden one is that of the side to move when the computer plays it with fog,
    // otherwise that of an opponent with fog. At most one of the two is hidden: with side 1 to
    // move against a fogged opponent, "10/20" becomes "?/20".
    const bool hide_c = x && ((a && s == 0) || (!a && o && s == 1));
    const bool hide_d = x && ((a && s == 1) || (!a && o && s == 0));
    // A single value has no part for each side, so it is replaced as a whole by 0. Against a
    // fogged opponent the first side still sees it and the other side does not: 25 stays 25 for
    // the one and becomes 0 for the other.
    const bool zero_single = x && (a || (o && s != fog._first_side));
    const auto c1 = [&](int c) {
        return hide_c ? std::string("?") : std::to_string(c);
    };
    const auto d1 = [&](int d) {
        return hide_d ? std::string("?") : std::to_string(d);
    };
    const auto c2 = [&](int c) {
        return zero_single ? std::string("0") : std::to_string(c);
    };
    const char last = token.empty() ? '\0' : token.back();
    // sscanf counts only the numbers it converted and does not tell whether the closing bracket
    // matched, so the last character is checked separately.
    const bool closes = last == ']' || last == ')';
    const char *t = token.c_str();
    int n[4] = {};
    // The four-number form has to be tried before the three-number one, which would also convert
    // three numbers of "3-5[10/20]" and lose the 20. Round brackets come back as square ones even
    // when nothing is hidden.
    if (closes && (std::sscanf(t, "%d-%d[%d/%d]", &n[0], &n[1], &n[2], &n[3]) == 4 ||
                   std::sscanf(t, "%d-%d(%d/%d)", &n[0], &n[1], &n[2], &n[3]) == 4))
        return std::to_string(n[0]) + '-' + std::to_string(n[1]) + '[' + c1(n[2]) + '/' + d1(n[3]) +
               ']';
    if (closes && (std::sscanf(t, "%d-%d[%d]", &n[0], &n[1], &n[2]) == 3 ||
                   std::sscanf(t, "%d-%d(%d)", &n[0], &n[1], &n[2]) == 3))
        return std::to_string(n[0]) + '-' + std::to_string(n[1]) + '[' + c2(n[2]) + ']';
    if (std::isdigit(static_cast<unsigned char>(last)) != 0 &&
        std::sscanf(t, "%d/%d", &n[0], &n[1]) == 2)
        return c1(n[0]) + '/' + d1(n[1]);
    // sscanf alone would accept a token that merely starts with a number, such as "12X", so the
    // whole token is put to IsNumber as well.
    if (std::sscanf(t, "%d", &n[0]) == 1 && IsNumber(t)) return c2(n[0]);
    return token;
}

// Draws list lines with their tabs at a fixed distance, as a list box with tab stops does.
class TabStopDelegate : public QStyledItemDelegate
{
public:
    // The distance is in pixels, since paint hands it to the text layout as it is.
    TabStopDelegate(qreal distance, QObject *parent)
        : QStyledItemDelegate(parent)
        , _distance(distance)
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The option is const and not yet filled in, so a copy takes the text and state of this
        // index.
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString text = item.text;
        // With its text removed, the item is drawn by the style as background and selection only.
        // The text is then drawn once, below, by a layout that knows the tab distance.
        item.text.clear();
        const QWidget *widget = option.widget;
        QStyle *style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        QTextOption layout;
        layout.setTabStopDistance(_distance);
        layout.setWrapMode(QTextOption::NoWrap);
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        // The view uses the same painter for its other items, so the pen is put back afterwards.
        painter->save();
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
        painter->drawText(QRectF(area), text, layout);
        painter->restore();
    }

private:
    qreal _distance;
};

} // namespace

// ---- victory

VictoryShown ShowVictory(int level, int first_side)
{
    const bool union_first = first_side != ConfederateSide;
    // Starts as a draw, which is also what any level outside the range becomes. Only the result
    // number is always set again at the end.
    VictoryShown shown{VictoryDraw, "Screens/nvictory.bmp", "Media/nvictory.wav", "Draw"};
    if (level < VictoryMajorDefeat || level > VictoryMajorVictory) level = VictoryDraw;
    if (level <= VictoryMinorDefeat || level >= VictoryMinorVictory) {
        // A win for the first side is a Union win just when the Union is first. Level 4 with the
        // Confederacy first gives true == false, so the Confederate picture; level 0 gives false
        // == false, so the Union one.
        const bool union_won = (level >= VictoryMinorVictory) == union_first;
        shown._picture = union_won ? "Screens/uvictory.bmp" : "Screens/cvictory.bmp";
        shown._sound = union_won ? "Media/uvictory.wav" : "Media/cvictory.wav";
        // The text always names the first side, even when it lost, while the picture and sound
        // follow the winner.
        shown._outcome = String(std::string(SideName(union_first ? UnionSide : ConfederateSide)) +
                                ' ' + VictoryLevelName(level));
    }
    // Mirrors the level when the Confederacy is first: its major victory, 4, becomes 0, and a draw
    // stays 2.
    shown._result = union_first ? level : VictoryMajorVictory - level;
    return shown;
}

// ---- lines

String StrengthLine(const Organization &tally)
{
    std::string line;
    const Item *formation = tally._formation;
    // A tally without a formation gets no tabs here and no name below, only its number.
    if (formation != nullptr) line.append(static_cast<size_t>(formation->Depth()), '\t');
    char number[32];
    std::snprintf(number, sizeof number, "%6d", tally._strength);
    line += number;
    line += '\t';
    if (formation != nullptr) line += formation->_name.Str();
    // A formation without strength has no share to show.
    if (tally._routed_strength != 0 && tally._strength != 0) {
        // The first factor is a double, so the product cannot overflow an int. The cast drops the
        // fraction: 1200 with 300 routed gives 75, and 1000 with 1 routed gives 99.
        const double good = static_cast<double>(tally._strength - tally._routed_strength) *
                            PercentScale / tally._strength;
        line += " [" + std::to_string(static_cast<int>(good)) + "%]";
    }
    return String(line);
}

ObjectiveFog ObjectiveFogOf(const Count &engine)
{
    ObjectiveFog fog;
    fog._extreme = (engine._options & OptionExtremeFogOfWar) != 0;
    fog._side = engine.CurrentSide();
    fog._first_side = engine._pdata._first_side;
    // The range test comes first because the side is used as an index into _isai.
    fog._ai_fog =
        (fog._side == 0 || fog._side == 1) && _isai[fog._side] && engine.HasFogOfWar(fog._side);
    fog._opponent_fog = engine.HasFogOfWar(OtherSide(fog._side));
    return fog;
}

String FilterObjectiveValues(const std::string &line, const ObjectiveFog &fog)
{
    std::string out;
    size_t at = 0;
    // Splits at blanks only, so tabs stay inside their tokens and the columns survive. Runs of
    // blanks shrink to one, which undoes the padding of ObjectiveLine: "(  5,  12)" becomes "( 5,
    // 12)". The last token is followed by a blank too.
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        if (at >= line.size()) break;
        const size_t end = line.find(' ', at);
        const std::string token = line.substr(at, end == std::string::npos ? end : end - at);
        out += FilterToken(token, fog) + ' ';
        at = end == std::string::npos ? line.size() : end;
    }
    return String(out);
}

String ObjectiveLine(const Units &engine, int x, int y)
{
    const Objective &objective = engine._objectives[x][y];
    std::string line = std::string(SideName(objective._owner)) + "\t(" + Printf("%3d, %3d", x, y) +
                       ")   \tvalue = ";
    std::string value;
    if (objective._value[0] < 0) {
        // An exit objective worth n is stored as -(n + 1), so that even a worth of 0 is negative
        // and differs from an ordinary value: -1 gives 0 and -6 gives 5.
        const int n = -objective._value[0] - 1;
        // This depends on the owner's fog alone, with or without the extreme rule. A number that
        // is shown here can still become 0 in FilterToken.
        value = engine.HasFogOfWar(objective._owner) ? "?? X" : std::to_string(n) + " X";
    } else {
        value = objective._spec.Str();
    }
    // In a field of 3.
    if (value.size() < 3) value.insert(0, 3 - value.size(), ' ');
    return String(line + value);
}

String SourceLine(int side, int x, int y)
{
    return String(std::string(SideName(side)) + "\t(" + Printf("%2d, %2d", x, y) + ")");
}

const char *FateMessage(int fate)
{
    switch (fate) {
    case FallenKilled:
        return "KILLED";
    case FallenWounded:
        return "WOUNDED";
    case FallenCaptured:
        return "CAPTURED";
    default:
        // Reached for the -1 that the casualty dialog holds while nothing is selected.
        return "";
    }
}

String CasualtyLine(const Units &engine, const Fallen &fallen)
{
    // Any fate other than killed or wounded reads as captured here, whereas FateMessage gives an
    // empty text for an unknown one.
    std::string line = fallen._fate == FallenKilled    ? "K"
                       : fallen._fate == FallenWounded ? "W"
                                                       : "C";
    // For a wounded leader worth 3 the line starts "W (3VP)-", and without the option "W-".
    if ((engine._options & OptionLeaderVictoryPoints) != 0)
        line += " (" + std::to_string(engine.FallenLeaderValue(fallen)) + "VP)";
    line += '-';
    line += fallen._leader.Name().Str();
    return String(line);
}

HexCoord LabelHex(const MapLabel &label)
{
    return {static_cast<int>(label._position._x), static_cast<int>(label._position._y)};
}

String LocationLine(const MapLabel &label)
{
    const HexCoord hex = LabelHex(label);
    return String(label._text.Str() + " (" + std::to_string(hex._x) + ", " +
                  std::to_string(hex._y) + ")");
}

String MusicText(const std::string &name)
{
    if (name.empty()) return "No background music is playing";
    // The dot and three letters. The last four characters are cut without looking for a dot, so
    // "march.wav" shows as "march".
    constexpr size_t Extension = 4;
    // A name no longer than its extension shows as nothing rather than a cut before its start.
    const std::string shown =
        name.size() > Extension ? name.substr(0, name.size() - Extension) : "";
    return String("Background music playing is: " + shown);
}

String ForecastText(const Count &engine)
{
    const Pdata &pdata = engine._pdata;
    const int count = pdata._weather_list.Count();
    const int current = engine._weather;
    std::string text = "Current Weather: ";
    // The parameter data's names from 1; 0 and any number outside the list read as clear.
    text += current >= 1 && current <= count ? pdata.WeatherName(current).Str() : "Clear";
    text += "\r\n\r\nForecast: ";
    // At the last entry of the list, or beyond it, no later change can follow.
    if (current < count) {
        const bool vague = engine.HasFogOfWar(OtherSide(engine.CurrentSide()));
        // Starts after the current entry, and at 1 for a current number of 0 or less: with 2 of 5
        // it looks at 3, 4 and 5.
        for (int w = std::max(current, 0) + 1; w <= count; ++w) {
            // Entries dated today or earlier are passed over. The first one still to come is
            // reported, and the break leaves out the rest.
            if (!DateBefore(engine.GetDate(), pdata.WeatherDate(w))) continue;
            text += ChanceText(pdata.WeatherChance(w), vague, "Medium").Str();
            if (vague) text += " probability";
            text += " change to " + pdata.WeatherName(w).Str() + " by " +
                    pdata.WeatherDate(w).ShortText().Str();
            break;
        }
    } else {
        text += "Unchanged";
    }
    return String(text);
}

// ---- the hex lists

HexListDialog::HexListDialog(const char *template_name, const char *caption, const char *label,
                             QSize units, Units *engine, QWidget *parent, Callbackk *selected)
    : CSmartDialog(template_name, parent, PlaceLower, PlaceLower, SavePosition | SaveSize)
    , _engine(engine)
    , _list(new QListWidget(this))
    , _selected(selected)
{
    setWindowTitle(QString::fromLatin1(caption));
    AddLabel(*this, label,
             {DialogMargin, DialogMargin, units.width() - 2 * DialogMargin, LabelHeight});
    // The list gets the height left by the label, the button row and three margins: above the
    // label, between list and buttons, and below the buttons.
    BuildListTemplate(*this, units, _list,
                      {DialogMargin, DialogMargin + LabelHeight, units.width() - 2 * DialogMargin,
                       units.height() - 3 * DialogMargin - DialogButtonHeight - LabelHeight},
                      {{DialogOkId, "OK"}, {DialogHelpId, "Help"}});
    connect(_list, &QListWidget::itemSelectionChanged, this, [this] { OnSelectionChange(); });
}

bool HexListDialog::OnInitDialog()
{
    (void)CSmartDialog::OnInitDialog();
    AddLayout({{DialogListId, StayTopLeft, GrowBoth},
               {DialogOkId, FollowBottom, 0},
               {DialogHelpId, FollowBottom, 0}},
              0);
    return true;
}

void HexListDialog::OnShowWindow(bool show)
{
    if (show) {
        // Clearing and filling can change the selection. Without the blocker that would reach
        // OnSelectionChange and move the map before the user has chosen anything.
        const QSignalBlocker quiet(_list);
        Clear();
        // The dialog is kept between uses while the game goes on, so each showing reads the engine
        // afresh.
        Fill();
        // With no line current, choosing the first one counts as a change too and is reported.
        ClearCurrentLine(_list);
    }
    CSmartDialog::OnShowWindow(show);
    _list->setFocus();
}

void HexListDialog::Clear()
{
    _list->clear();
    _hexes.clear();
    // Otherwise the hex chosen in an earlier showing would still be returned by SelectedHex.
    _selected_hex = HexCoord();
}

void HexListDialog::Add(const String &line, HexCoord hex)
{
    AddLine(_list, line);
    // Row i of the list stands for _hexes[i]. Lines must therefore be added only through this
    // method, and the list must not be sorted on its own.
    _hexes.push_back(hex);
}

void HexListDialog::OnSelectionChange()
{
    const int line = SelectedLine(_list);
    // A cleared selection ends here, and the last chosen hex is kept.
    if (line < 0 || line >= static_cast<int>(_hexes.size())) return;
    // Stored before the call, because the callback takes no argument and asks SelectedHex for it.
    _selected_hex = _hexes[static_cast<size_t>(line)];
    if (_selected != nullptr) (*_selected)();
}

ObjectiveDialog::ObjectiveDialog(Count *engine, QWidget *parent, Callbackk *selected)
    : HexListDialog(TemplateName, "Objectives Dialog", "Objectives (Owner, location, value)",
                    {200, 118}, engine, parent, selected)
    , _count(engine)
{}

void ObjectiveDialog::Fill()
{
    XC_TRACE(TraceLevel);
    // A new list widget already has a default delegate, so testing for null is not enough. The
    // cast finds out whether ours is in place, and later showings do not create another.
    if (_list->itemDelegate() == nullptr ||
        dynamic_cast<TabStopDelegate *>(_list->itemDelegate()) == nullptr)
        _list->setItemDelegate(
            new TabStopDelegate(MapDialogRect(font(), {0, 0, TabStop, 0}).width(), _list));
    if (_count == nullptr) return;
    // Worked out once, since it depends on the side to move and the options and not on the hex.
    const ObjectiveFog fog = ObjectiveFogOf(*_count);
    // Column by column, each from row 0 down, which is also the order of the lines.
    for (int x = 0; x < _count->Width(); ++x)
        for (int y = 0; y < _count->Height(); ++y)
            if (_count->_objectives[x][y].IsObjective())
                Add(FilterObjectiveValues(ObjectiveLine(*_count, x, y).Str(), fog), {x, y});
}

SourceDialog::SourceDialog(Units *engine, QWidget *parent, Callbackk *selected)
    : HexListDialog(TemplateName, "Supply Source Dialog", "Supply Source", {141, 118}, engine,
                    parent, selected)
{}

void SourceDialog::Fill()
{
    if (_engine == nullptr) return;
    for (int x = 0; x < _engine->Width(); ++x)
        for (int y = 0; y < _engine->Height(); ++y)
            if (_engine->_source[x][y] != -1) Add(SourceLine(_engine->_source[x][y], x, y), {x, y});
}

LocationDialog::LocationDialog(Units *engine, QWidget *parent, Callbackk *selected)
    : HexListDialog(TemplateName, "Location Dialog", "Locations (Label, coordinates)", {151, 115},
                    engine, parent, selected)
{}

void LocationDialog::Fill()
{
    if (_engine == nullptr) return;
    for (const auto *node = _engine->Labels().Head(); node != nullptr; node = node->_next)
        if (node->_value._size != 0) Add(LocationLine(node->_value), LabelHex(node->_value));
}

// ---- strengths

StrengthDialog::StrengthDialog(Count *engine, QWidget *parent)
    : CSmartDialog(TemplateName, parent, PlaceCentre, PlaceCentre, SavePosition | SaveSize)
    , _engine(engine)
    , _lists{nullptr, nullptr}
{
    setWindowTitle(QStringLiteral("Strength Dialog"));
    // The second label needs its id because OnInitDialog names it in the layout, where it has to
    // move along with the list below it.
    BuildTwoLists(*this, {269, 189}, _lists, "Union Strength", 1206, "Rebel Strength", 1207);
}

bool StrengthDialog::OnInitDialog()
{
    XC_TRACE(TraceLevel);
    (void)CSmartDialog::OnInitDialog();
    AddLayout({{DialogListId, StayTopLeft, GrowBoth},
               {DialogSecondListId, StayLeft, GrowBoth},
               {1207, StayLeft, 0},
               {DialogOkId, FollowBottom, 0},
               {DialogHelpId, FollowBottom, 0}},
              ShareHeightGrowth);
    if (_engine == nullptr) return true;
    // Must come before the loop, which prints the strengths held in _organizations.
    _engine->TallyOrganizations(_engine->_pdata._strength_point);
    for (const auto *node = _engine->_organizations.Head(); node != nullptr; node = node->_next) {
        const Item *formation = node->_value._formation;
        // A missing formation gets -1 and is dropped by the next test, which also keeps the side a
        // valid index into _lists.
        const int side = formation == nullptr ? -1 : formation->_side;
        if (side != 0 && side != 1) continue;
        // A side under fog of war is left out entirely, so its list stays empty rather than
        // showing vague numbers.
        if (_engine->HasFogOfWar(side)) continue;
        AddLine(_lists[side], StrengthLine(node->_value));
    }
    _lists[0]->setFocus();
    return true;
}

// ---- leader casualties

CasualtyDialog::CasualtyDialog(Units *engine, QWidget *parent, Callbackk *selected)
    : CSmartDialog(TemplateName, parent, PlaceLower, PlaceLower, SavePosition | SaveSize)
    , _engine(engine)
    , _lists{nullptr, nullptr}
    , _selected_fate(-1)
    , _selected(selected)
{
    setWindowTitle(QStringLiteral("Leader Casualty Dialog"));
    BuildTwoLists(*this, {194, 151}, _lists, "Union Leaders", 0, "Confederate Leaders", 1208);
    for (int side = 0; side < 2; ++side)
        connect(_lists[side], &QListWidget::itemSelectionChanged, this,
                [this, side] { OnSelectionChange(side); });
}

bool CasualtyDialog::OnInitDialog()
{
    (void)CSmartDialog::OnInitDialog();
    AddLayout({{DialogListId, StayTopLeft, GrowBoth},
               {DialogSecondListId, StayLeft, GrowBoth},
               {1208, StayLeft, 0},
               {DialogOkId, FollowBottom, 0},
               {DialogHelpId, FollowBottom, 0}},
              ShareHeightGrowth);
    return true;
}

void CasualtyDialog::OnShowWindow(bool show)
{
    if (show) Fill();
    CSmartDialog::OnShowWindow(show);
    _lists[0]->setFocus();
}

void CasualtyDialog::Fill()
{
    // Both lists are silenced until the method returns, so that refilling them is not taken for a
    // choice by the user.
    const QSignalBlocker quiet0(_lists[0]);
    const QSignalBlocker quiet1(_lists[1]);
    _lists[0]->clear();
    _lists[1]->clear();
    _selected_hex = HexCoord();
    _selected_fate = -1;
    if (_engine == nullptr) return;
    for (const auto *node = _engine->_fallen.Head(); node != nullptr; node = node->_next) {
        const Fallen &fallen = node->_value;
        // Without a hex there is nowhere to move the map. OnSelectionChange finds its casualty by
        // counting through the same list, so this test and the choice of side below must stay the
        // same in both methods.
        if (fallen._hex.IsNone()) continue;
        const Item *item = fallen._leader._item;
        // A leader without an item goes into the first list.
        AddLine(_lists[item != nullptr && item->_side != 0 ? 1 : 0],
                CasualtyLine(*_engine, fallen));
    }
    ClearCurrentLine(_lists[0]);
    ClearCurrentLine(_lists[1]);
}

void CasualtyDialog::OnSelectionChange(int side)
{
    const int line = SelectedLine(_lists[side]);
    if (line < 0 || _engine == nullptr) return;
    {
        // Keeps the clearing of the other list from calling this method again for that side.
        const QSignalBlocker quiet(_lists[1 - side]);
        _lists[1 - side]->clearSelection();
    }
    int n = line;
    for (const auto *node = _engine->_fallen.Head(); node != nullptr; node = node->_next) {
        const Fallen &fallen = node->_value;
        if (fallen._hex.IsNone()) continue;
        const Item *item = fallen._leader._item;
        if ((item != nullptr && item->_side != 0 ? 1 : 0) != side) continue;
        if (n-- > 0) continue;
        _selected_hex = fallen._hex;
        _selected_fate = fallen._fate;
        // Hex and fate are both set by now, and ShowCasualty reads both.
        if (_selected != nullptr) (*_selected)();
        return;
    }
}

// ---- the victory report

VictoryDialog::VictoryDialog(Count *engine, QWidget *parent, bool leader_losses)
    : CSmartDialog(leader_losses ? LeaderTemplateName : TemplateName, parent, PlaceCentre,
                   PlaceCentre, SavePosition)
    , _engine(engine)
    , _leader_losses(leader_losses)
{
    setWindowTitle(QStringLiteral("Victory Dialog"));
    // The 24 extra units hold the two leader rows, each 9 for the label and 3 for the gap.
    const int height = leader_losses ? 296 : 272;
    struct Row
    {
        const char *_label;
        // The Union's value label first, then the Confederacy's. The second id is the first plus 9
        // in each row, and OnInitDialog relies on that.
        int _ids[2];
    };
    const std::vector<Row> rows = [&] {
        std::vector<Row> r = {
            {"Infantry Losses", {104, 113}},  {"Infantry Point Loss", {108, 117}},
            {"Cavalry Losses", {105, 114}},   {"Cavalry Point Loss", {109, 118}},
            {"Artillery Losses", {106, 115}}, {"Artillery Point Loss", {110, 119}},
            {"Gunboat Losses", {1106, 1115}}, {"Gunboat Point Loss", {1110, 1119}},
            {"Supply Losses", {1107, 1116}},  {"Supply Point Loss", {1111, 1120}}};
        if (leader_losses) {
            r.push_back({"Leader Losses", {107, 116}});
            r.push_back({"Leader Point Loss", {111, 120}});
        }
        return r;
    }();
    int y = DialogMargin;
    AddLabel(*this, "Union", {90, y, 55, LabelHeight});
    AddLabel(*this, "Confederate", {150, y, 65, LabelHeight});
    y += LabelHeight + 2;
    for (const Row &row : rows) {
        AddLabel(*this, row._label, {DialogMargin, y, 80, LabelHeight});
        // The value labels start empty and are found again by id when the dialog opens.
        AddLabel(*this, "", {90, y, 55, LabelHeight}, row._ids[0]);
        AddLabel(*this, "", {150, y, 65, LabelHeight}, row._ids[1]);
        y += LabelHeight + 3;
    }
    y += 4;
    const std::pair<const char *, int> totals[] = {
        {"First Side", 101},   {"Objective Points", 102}, {"Major Defeat", 122},
        {"Minor Defeat", 123}, {"Minor Victory", 124},    {"Major Victory", 125},
        {"Total Points", 126}, {"Outcome", 127}};
    for (const auto &[label, id] : totals) {
        AddLabel(*this, label, {DialogMargin, y, 80, LabelHeight});
        AddLabel(*this, "", {90, y, 125, LabelHeight}, id);
        y += LabelHeight + 3;
    }
    AddDialogButton(*this, {DialogOkId, "OK"},
                    {57, height - DialogMargin - DialogButtonHeight, 50, DialogButtonHeight});
    AddDialogButton(*this, {DialogHelpId, "Help"},
                    {117, height - DialogMargin - DialogButtonHeight, 50, DialogButtonHeight});
    // The size is fixed, which is why only the position is saved and no layout is added.
    setFixedSize(MapDialogRect(font(), {0, 0, 224, height}).size());
}

void VictoryDialog::Value(int id, int value)
{
    // A missing control, or one that is not a label, makes the cast null and the value is skipped.
    if (auto *label = qobject_cast<QLabel *>(FindControl(this, id)))
        label->setText(QString::number(value));
}

bool VictoryDialog::OnInitDialog()
{
    XC_TRACE(TraceLevel);
    (void)CSmartDialog::OnInitDialog();
    if (_engine == nullptr) return true;
    const LossSummaryResult losses = _engine->LossSummary();
    for (int side = 0; side < 2; ++side) {
        // Turns a Union id into the Confederate one of the same row: infantry losses are 104 and
        // 104 + 9 = 113.
        const int base = side == 0 ? 0 : 9;
        Value(104 + base, losses._infantry_lost[side]);
        Value(108 + base, losses._infantry_points[side]);
        Value(105 + base, losses._cavalry_lost[side]);
        Value(109 + base, losses._cavalry_points[side]);
        Value(106 + base, losses._guns_lost[side]);
        Value(110 + base, losses._artillery_points[side]);
        Value(1106 + base, losses._gunboats_lost[side]);
        Value(1110 + base, losses._gunboat_points[side]);
        Value(1107 + base, losses._wagons_lost[side]);
        Value(1111 + base, losses._wagon_points[side]);
        if (_leader_losses) {
            Value(107 + base, losses._leaders_lost[side]);
            Value(111 + base, losses._leader_points[side]);
        }
    }
    // Objective points, score and level below are all seen from this side, so the same value has
    // to go to each call, ShowVictory included.
    const int first = _engine->_pdata._first_side;
    if (auto *label = qobject_cast<QLabel *>(FindControl(this, 101)))
        label->setText(QString::fromLatin1(SideName(first)));
    Value(102, ObjectivePoints(*_engine, first));
    // The four limits go to labels 122 to 125, from major defeat to major victory. VictoryLevel
    // compares the score with the same array, so the figures shown are those that decide the
    // outcome.
    for (int level = 0; level < 4; ++level)
        Value(122 + level, _engine->_victory_levels[static_cast<size_t>(level)]);
    const int score = VictoryScore(*_engine, first);
    Value(126, score);
    const VictoryShown shown = ShowVictory(VictoryLevel(score, _engine->_victory_levels), first);
    if (auto *label = qobject_cast<QLabel *>(FindControl(this, 127)))
        label->setText(QString::fromLatin1(shown._outcome.Text()));
    return true;
}
