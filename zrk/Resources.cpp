#include "zrk/Resources.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/CommandMap.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <algorithm>
#include <array>

namespace {

// The string table, ids ascending. A command's text is its status-line prompt and, after a line
// break, its tooltip.
constexpr StringResource Strings[] = {
    {101, "Start new battle\nNew Battle"},
    {102, "Open old battle\nOld Battle"},
    {103, "Save current battle\nSave Battle"},
    {104, "Save current battle under different name\nSave Battle As"},
    {105, "Display File Selection dialog\nFile Selection"},
    {106, "Save snapshot of current battle\nSnapshot"},
    {107, "Replay recorded battle file\nReplay Battle"},
    {108, "Exit program\nExit"},
    {201, "Advance to next phase (Ctrl+N)\nNext Phase (Ctrl+N)"},
    {202, "Advance to next turn\nNext Turn"},
    {501, "Display scheduled reinforcements (Alt+Z)\nReinforcements (Alt+Z)"},
    {502, "Display reinforcements that have arrived (Alt+N)\nArrived (Alt+N)"},
    {503, "Display fixed-unit releases (Alt+J)\nReleases (Alt+J)"},
    {601, "Display current strengths (Alt+G)\nStrengths (Alt+G)"},
    {602, "Display objective ownership (Alt+O)\nObjectives (Alt+O)"},
    {603, "Display supply sources (Alt+P)\nSupply Sources (Alt+P)"},
    {604, "Display leader casualties (Alt+C)\nLeader Casualties (Alt+C)"},
    {605, "Display list of units that have been removed from map (Alt+R)\nRemoved Units (Alt+R)"},
    {606, "Display victory conditions (Alt+Y)\nVictory Conditions (Alt+Y)"},
    {607, "Find locations on map (Alt+L)\nLocations (Alt+L)"},
    {608, "Display name of current background music (Alt+M)\nName of Music (Alt+M)"},
    {609, "Display a weather forecast (Alt+W)\nWeather Forecast (Alt+W)"},
    // The "Modes" menu; its two bid commands have no prompt.
    {1001, "Toggle Modem Host mode"},
    {1002, "Toggle Modem Client mode"},
    {1003, "Toggle Play-By-E-Mail mode"},
    {1004, "Toggle Two-player Hot Seat mode"},
    {1005, "Toggle battle recording mode"},
    {1006, "Display Encryption Key Dialog"},
    {1007, "Resync current battle"},
    {1008, "Restart battle replay"},
    {1011, "Display Communication Dialog"},
    {1012, "Establish Timeout Value for Multi-Player play"},
    {1013, "Display Multi-Player Dialog"},
    {1014, "Scroll window to view all enemy action"},
    {1506, "Roaming Mode\nRoaming Mode"},
    {1627, "Move/Fire Mode\nMove/Fire Mode"},
    // The optional rules, bit i described by 1701 + i.
    {1701, "Optional Fire Results: the losses of every fire are the average of two fire "
           "results, so that extreme results are rarer."},
    {1702, "Optional Melee Results: the losses of every melee are the average of two melee "
           "results, so that extreme results are rarer."},
    {1703, "Quality Fire Modifiers: units other than artillery fire 10% harder when their "
           "quality is A or B, and 10% weaker when it is E or F."},
    {1704, "Higher Fatigue Recovery Rates: units at low or medium fatigue recover from it "
           "faster."},
    {1705, "Victory Points for Leader Casualties: each enemy leader killed, wounded or captured "
           "is worth victory points."},
    {1706, "Rout Limiting: a unit that routs makes fewer of the units near it rout with it."},
    {1707, "Quality Melee Modifiers: the quality of the units in a melee changes its result by "
           "10%."},
    {1708, "Isolation Rules: units and leaders that are isolated suffer penalties."},
    {1709, "Manual Defensive Fire: the battle is played in phases, the defender firing in a "
           "phase of his own, instead of in turns."},
    {1710, "Partial Retreats: when the losers of a melee have no room to retreat all together, "
           "some of them may still retreat."},
    {1711, "Automated Defensive Fire: in a game played by e-mail the computer carries out the "
           "defensive fire phase."},
    {1712, "Flank Morale Modifier: a unit with friendly units on both of its flanks has its "
           "morale raised by 1."},
    {1713, "Weak Zone-Of-Control: units may move and retreat one hex through enemy zones of "
           "control."},
    {1714, "Full Melee Defensive Fire: in turn play the program's defensive fire at units "
           "attacking in melee is at full strength."},
    {1715, "Density Fire Modifier: fire at a crowded hex causes more losses, up to 150%."},
    {1716, "Bridges: damaged bridges can be repaired, and a bridge limits what may cross it. "
           "Always in force."},
    {1717, "Night Movement Fatigue: units that act at night grow tired."},
    {1718, "Artillery Capture: artillery can be captured in melee."},
    {1719, "Mounted Cavalry Detection: mounted cavalry sees enemy units as skirmishers do. "
           "Always in force."},
    {1720, "Artillery Withdrawal: unlimbered artillery may move one hex to the rear between "
           "clear hexes. Always in force."},
    {1721, "Disrupted Movement: disrupted units have three quarters of their movement "
           "allowance. Always in force."},
    {1722, "Artillery Ammunition: artillery ammunition is counted for every gun. Always in "
           "force."},
    {1723, "Optional Melee Resolution: in turn play melee is resolved in a phase of its own."},
    {1724, "Proportional Opportunity Fire: in turn play the larger a unit is, the likelier it "
           "is to fire at enemy units moving near it."},
    {1725, "Alternate Fixed Unit Release: a fixed unit is released as soon as an enemy unit "
           "comes within 5 hexes of it."},
    {1726, "Mixed Organization Penalty: units stacked with units of other brigades have their "
           "morale lowered by 1."},
    {1727, "Extreme Fog of War: sight is stricter and less is told about enemy units."},
    {1728, "Limited Artillery Unlimber: artillery cannot unlimber in a forest or town hex that "
           "has no clear hex next to it."},
};

// "MainMenu": the File menu first and the phase menu second, whose name and "Next" command
// follow turn or phase play.
// clang-format off
constexpr MenuEntry MainMenuEntries[] = {
    {0, 0, "File"},          {1, 101, "New..."},     {1, 102, "Open..."},
    {1, 103, "Save"},        {1, 104, "Save As..."}, {1, 105, "Selection..."},
    {1, 106, "Snapshot..."}, {1, 107, "Replay..."},  {1, 0, nullptr},
    {1, 108, "Exit"},        {0, 0, "Turn"},         {1, 202, "Next"},
    // The status reports and the reinforcements.
    {0, 0, "Status"},
    {1, 601, "Strength...\tAlt+G"},
    {1, 602, "Objectives...\tAlt+O"},
    {1, 603, "Supply Sources...\tAlt+P"},
    {1, 604, "Leader Casualties...\tAlt+C"},
    {1, 605, "Removed Units...\tAlt+R"},
    {1, 606, "Victory...\tAlt+Y"},
    {1, 607, "Locations...\tAlt+L"},
    {1, 608, "Name of Music\tAlt+M"},
    {1, 609, "Weather Forecast\tAlt+W"},
    {0, 0, "Reinforcements"},
    {1, 501, "Scheduled\tAlt+Z"},
    {1, 502, "Arrived\tAlt+N"},
    {1, 503, "Releases\tAlt+J"},
    // The multi-player modes and their commands.
    {0, 0, "Modes"},
    {1, 1001, "Direct-Play Host"},
    {1, 1002, "Direct-Play Caller"},
    {1, 1003, "Play by E-Mail"},
    {1, 1004, "Two-Player Hot-Seat"},
    {1, 1005, "Record Battle"},
    {1, 0, nullptr},
    {1, 1006, "New Encryption Key"},
    {1, 1007, "Resync with Remote"},
    {1, 1008, "Restart Replay"},
    {1, 1009, "Place PBEM or AI Termination Bid"},
    {1, 1010, "Respond to PBEM Termination Bid"},
    {1, 0, nullptr},
    {1, 1011, "Communication Dialog..."},
    {1, 1012, "Set Multi-Player Timer"},
    {1, 1013, "Multi-Player Dialog..."},
    {1, 1014, "Scroll to Enemy Action"},
    // The Settings menu: the toggles, and the radio groups in submenus of their own.
    {0, 0, "Settings"},
    {1, 1101, "Introduction"},
    {1, 1102, "Prompt for Scenario"},
    {1, 1103, "Beep on Error"},
    {1, 1104, "Blink Hot Spot"},
    {1, 1124, "Auto Save"},
    {1, 1144, "Ask Before Advancing"},
    {1, 1145, "On Map Results"},
    {1, 1141, "PBEM Encryption"},
    {1, 0, nullptr},
    {1, 1111, "Sound Effects"},
    {1, 1112, "Background Music"},
    {1, 0, nullptr},
    {1, 0, "Scrolling"},
    {2, 1107, "Scroll Bar"},
    {2, 1108, "Window Edge"},
    {2, 1109, "Screen Edge"},
    {2, 0, nullptr},
    {2, 1105, "Smooth Scroll"},
    {2, 1142, "Alternative Scrolling"},
    {2, 1110, "Mouse Wheel Zoom"},
    {1, 0, "Map"},
    {2, 1113, "Hex Outlines\tH"},
    {2, 1114, "Hand-Drawn 3D Map"},
    {2, 1143, "Alternative Labels"},
    {2, 0, nullptr},
    {2, 1115, "Hex Shading"},
    {2, 1116, "Hex Outline"},
    {1, 0, "Contours"},
    {2, 1117, "Light"},
    {2, 1118, "Medium"},
    {2, 1119, "Dark"},
    {2, 1120, "Green"},
    {2, 0, nullptr},
    {2, 1121, "1"},
    {2, 1122, "2"},
    {2, 1123, "3"},
    {1, 0, "Units"},
    {2, 1139, "Alternative Unit Symbols"},
    {2, 1140, "Alternative Highlight Color"},
    {2, 0, nullptr},
    {2, 1146, "Color"},
    {2, 1147, "No Color"},
    {1, 0, "Toolbar"},
    {2, 1125, "Static All"},
    {2, 1126, "All"},
    {2, 1127, "Unit"},
    {2, 1128, "Combat"},
    {2, 1129, "Report"},
    {2, 1130, "Map"},
    {2, 1131, "Highlight"},
    {2, 0, nullptr},
    {2, 1132, "None"},
    {2, 1133, "Small"},
    {2, 1134, "Medium"},
    {2, 1135, "Large"},
    {1, 0, "Cursor Size"},
    {2, 1136, "Small"},
    {2, 1137, "Standard"},
    {2, 1138, "Large"},
    {1, 0, "Initial View"},
    {2, 1201, "Last View"},
    {2, 0, nullptr},
    {2, 1202, "2D Extreme Zoom-Out View"},
    {2, 1203, "2D Zoom-Out View"},
    {2, 1204, "2D Normal View"},
    {2, 1205, "3D Zoom-Out View"},
    {2, 1206, "3D Normal View"},
    {1, 0, "Hex Information"},
    {2, 1301, "Left"},
    {2, 1302, "Right"},
    {2, 1303, "Top"},
    {2, 1304, "Bottom"},
    {1, 0, nullptr},
    {1, 1207, "Optional Rules..."},
    {1, 40002, "Clear Settings..."},
};
// clang-format on

// "ProgramAccel": each key runs one command.
const AccelEntry ProgramAccelEntries[] = {
    {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_F12), 1505},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Space), 1506},
    {QKeyCombination(Qt::Key_R), 1506},
    {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_F8), 1507},
    {QKeyCombination(Qt::Key_H), 1113},
    // Next, the reinforcements and the status reports.
    {QKeyCombination(Qt::ControlModifier, Qt::Key_N), 201},
    {QKeyCombination(Qt::AltModifier, Qt::Key_Z), 501},
    {QKeyCombination(Qt::AltModifier, Qt::Key_N), 502},
    {QKeyCombination(Qt::AltModifier, Qt::Key_J), 503},
    {QKeyCombination(Qt::AltModifier, Qt::Key_G), 601},
    {QKeyCombination(Qt::AltModifier, Qt::Key_O), 602},
    {QKeyCombination(Qt::AltModifier, Qt::Key_P), 603},
    {QKeyCombination(Qt::AltModifier, Qt::Key_C), 604},
    {QKeyCombination(Qt::AltModifier, Qt::Key_R), 605},
    {QKeyCombination(Qt::AltModifier, Qt::Key_Y), 606},
    {QKeyCombination(Qt::AltModifier, Qt::Key_L), 607},
    {QKeyCombination(Qt::AltModifier, Qt::Key_M), 608},
    {QKeyCombination(Qt::AltModifier, Qt::Key_W), 609},
};

constexpr bool IdsAscend()
{
    for (std::size_t i = 1; i < std::size(Strings); ++i)
        if (Strings[i - 1]._id >= Strings[i]._id) return false;
    return true;
}
static_assert(IdsAscend(), "the string table's ids ascend, each once");

void FindIn(const QList<QAction *> &actions, int id, QAction *&found)
{
    for (QAction *action : actions) {
        if (found != nullptr) return;
        if (CommandId(action) == id) {
            found = action;
            return;
        }
        if (const QMenu *menu = action->menu()) FindIn(menu->actions(), id, found);
    }
}

} // namespace

std::span<const StringResource> StringTable()
{
    return Strings;
}

QString LoadResourceString(int id)
{
    const auto found = std::lower_bound(std::begin(Strings), std::end(Strings), id,
                                        [](const StringResource &s, int v) { return s._id < v; });
    if (found == std::end(Strings) || found->_id != id) return {};
    return QString::fromUtf8(found->_text);
}

QString CommandPrompt(int id)
{
    const QString text = LoadResourceString(id);
    return text.section(QLatin1Char('\n'), 0, 0);
}

QString CommandToolTip(int id)
{
    const QString text = LoadResourceString(id);
    const qsizetype at = text.indexOf(QLatin1Char('\n'));
    return at < 0 ? QString() : text.mid(at + 1);
}

std::span<const MenuEntry> MainMenu()
{
    return MainMenuEntries;
}

std::span<const AccelEntry> ProgramAccel()
{
    return ProgramAccelEntries;
}

bool IsMapFocusKey(QKeyCombination keys)
{
    return !keys.keyboardModifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier);
}

void BuildMenuBar(QMenuBar &bar, std::span<const MenuEntry> menu, const CommandChain &chain)
{
    XC_TRACE(TraceLevel);
    // The open drop-down of each depth while the description is read.
    std::vector<QMenu *> open;
    for (const MenuEntry &entry : menu) {
        const auto depth = static_cast<std::size_t>(std::max(entry._depth, 0));
        open.resize(std::min(open.size(), depth));
        const QString text = QString::fromUtf8(entry._text != nullptr ? entry._text : "");
        if (depth == 0) {
            if (entry._id != 0) {
                // A command on the bar itself.
                QAction *action = bar.addAction(text);
                chain.Bind(action, entry._id);
                continue;
            }
            QMenu *drop_down = bar.addMenu(text);
            chain.BindMenu(drop_down);
            open.push_back(drop_down);
            continue;
        }
        if (open.size() < depth) {
            XC_LOG(LogToErrorLog, false, LogError, 0, "menu entry \"%s\" has no menu above it",
                   entry._text != nullptr ? entry._text : "");
            continue;
        }
        QMenu *parent = open[depth - 1];
        if (entry._id == 0 && entry._text == nullptr) {
            parent->addSeparator();
        } else if (entry._id == 0) {
            QMenu *drop_down = parent->addMenu(text);
            chain.BindMenu(drop_down);
            open.push_back(drop_down);
        } else {
            QAction *action = parent->addAction(text);
            chain.Bind(action, entry._id);
            action->setStatusTip(CommandPrompt(entry._id));
            chain.UpdateAction(action);
        }
    }
}

QAction *MenuBarItem(const QMenuBar &bar, int position)
{
    const QList<QAction *> items = bar.actions();
    return position >= 0 && position < items.size() ? items[position] : nullptr;
}

QAction *FindMenuCommand(const QMenuBar &bar, int id)
{
    QAction *found = nullptr;
    FindIn(bar.actions(), id, found);
    return found;
}

std::vector<QAction *> InstallAccelerators(std::span<const AccelEntry> table, QWidget &window,
                                           QWidget *map_view, const CommandChain &chain)
{
    XC_TRACE(TraceLevel);
    std::vector<QAction *> actions;
    for (const AccelEntry &entry : table) {
        const bool map_key = IsMapFocusKey(entry._keys);
        QWidget *owner = map_key ? map_view : &window;
        if (owner == nullptr) continue;
        auto *action = new QAction(owner);
        action->setShortcut(QKeySequence(entry._keys));
        action->setShortcutContext(map_key ? Qt::WidgetWithChildrenShortcut : Qt::WindowShortcut);
        chain.Bind(action, entry._id);
        owner->addAction(action);
        actions.push_back(action);
    }
    return actions;
}
