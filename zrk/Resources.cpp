// The program's resources as data: the string table, the main menu and the accelerators, and their
// turning into a menu bar and key actions.

#include "zrk/Resources.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/CommandMap.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <map>
#include <set>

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
    // The "Command" menu.
    {301, "Move selected units to top of stack (Ctrl+Y)\nTo Top (Ctrl+Y)"},
    {302, "Move selected units to bottom of stack (Ctrl+Z)\nTo Bottom (Ctrl+Z)"},
    {303, "Turn selected units clockwise (Ctrl+H)\nClockwise (Ctrl+H)"},
    {304, "Turn selected units counterclockwise (Ctrl+F)\nCounterclockwise (Ctrl+F)"},
    {305, "Turn selected units about face (Ctrl+G)\nAbout Face (Ctrl+G)"},
    {306, "Change formation of selected units (Ctrl+C)\nChange Formation (Ctrl+C)"},
    {307, "Toggle entrenchment state of selected units (Ctrl+E)\nToggle Entrenchment (Ctrl+E)"},
    {308, "Toggle bridge repair state of selected units (Ctrl+R)\nToggle Bridge Repair (Ctrl+R)"},
    {309, "Deploy or recall Skirmishers from selected units (Ctrl+S)\nSkirmishers (Ctrl+S)"},
    {310, "Recrew selected artillery unit (Ctrl+W)\nRecrew (Ctrl+W)"},
    {311, "Spike selected artillery unit (Ctrl+K)\nSpike (Ctrl+K)"},
    {312, "Remove selected units from map (Ctrl+X)\nRemove Units (Ctrl+X)"},
    {313, "Display Artillery Dialog (Ctrl+A)\nArtillery Dialog (Ctrl+A)"},
    {314, "Undo last movement (Ctrl+U)\nUndo Move (Ctrl+U)"},
    // The "Melee" menu.
    {401, "Start new melee (Ctrl+I)\nBegin Melee (Ctrl+I)"},
    {402, "Clear current melee (Ctrl+L)\nClear Melee (Ctrl+L)"},
    {403, "Add selected units to current melee (Ctrl+J)\nAdd to Melee (Ctrl+J)"},
    {404, "Resolve current melee (Ctrl+P)\nResolve Melee (Ctrl+P)"},
    {405, "Display melee odds (Ctrl+O)\nMelee Odds (Ctrl+O)"},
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
    // The View menu, its Highlight submenu and the display keys of the toolbar.
    {701, "Hide or show the units on the map (U)\nUnits Off (U)"},
    {702, "Draw leaders on top of their stacks (L)\nLeaders On Top (L)"},
    {703, "Draw the bases of the units (B)\nUnit Bases (B)"},
    {704, "Show the casualties on the map (Backspace)\nCarnage (Backspace)"},
    {705, "Show the objectives (O)\nObjectives (O)"},
    {706, "Show the supply sources (Y)\nSupply Sources (Y)"},
    {707, "Highlight the hexes the selected units can reach (0)\nReachable Hexes (0)"},
    {708, "Highlight the hexes visible from the current hex (V)\nVisible Hexes (V)"},
    {709, "Highlight the command range of the leader in the current hex (C)\nCommand Range (C)"},
    {710, "Show the map labels (`)\nMap Labels (`)"},
    {711, "Show the map without the hex information panel (\\)\nFull Screen Map (\\)"},
    {712, "Show the slopes in the 2D views (])\n2D Map Slopes (])"},
    {713, "Show the elevation contours ([)\nMap Contours ([)"},
    {714, "Show the elevation of every hex (.)\nMap Elevations (.)"},
    {715, "Show the coordinates of every hex (,)\nMap Coordinates (,)"},
    {716, "Show the terrain combat modifiers (/)\nMap Combat Modifiers (/)"},
    {717, "Show the strength of every stack (Tab)\nMap Unit Strength (Tab)"},
    {718, "Display the organization tree (Alt+Q)\nShow Organization (Alt+Q)"},
    {719, "Find a leader or unit by name (Alt+\\)\nFind Leader or Units (Alt+\\)"},
    {720, "Display the jump map (J)\nJump Dialog (J)"},
    {721, "Show the orders of the computer opponent (;)\nA/I Orders (;)"},
    {722, "Show the brigade colors (Z)\nBrigade Colors (Z)"},
    {723, "Show the trench values (T)\nTrench Values (T)"},
    {724, "Show the 2D extreme zoom-out view (1)\n2D Extreme Zoom-Out View (1)"},
    {725, "Show the 2D zoom-out view (2)\n2D Zoom-Out View (2)"},
    {726, "Show the 2D normal view (3)\n2D Normal View (3)"},
    {727, "Show the 3D zoom-out view (4)\n3D Zoom-Out View (4)"},
    {728, "Show the 3D normal view (5)\n3D Normal View (5)"},
    {729, "Highlight the hexes the selected unit can fire at (Shift+F)\nFire Range (Shift+F)"},
    {801, "Highlight the units spotted by the enemy (E)\nSpotted Units (E)"},
    {802, "Highlight the units that have fired or fought (F)\nFired/Fought Units (F)"},
    {803, "Highlight the units that have moved (M)\nMoved Units (M)"},
    {804, "Highlight the routed units (Numpad /)\nRouted Units (Numpad /)"},
    {805, "Highlight the disrupted units (D)\nDisrupted Units (D)"},
    {806, "Highlight the supply wagons (S)\nSupply Wagons (S)"},
    {807, "Highlight the units below full strength (Numpad -)\nNon-Full Strength Units (Numpad -)"},
    {808, "Highlight the fixed units (X)\nFixed Units (X)"},
    {809, "Highlight the isolated units (I)\nIsolated Units (I)"},
    {810, "Highlight the stacks of mixed formations (Numpad *)\nMixed Unit Stacks (Numpad *)"},
    {811, "Highlight the organization of the selected unit (Q)\nOrganization (Q)"},
    {812, "Highlight the units low on or out of ammunition, or uncrewed (A)\nLow Ammo (A)"},
    {813, "Highlight the units of high fatigue (G)\nHigh Fatigue Units (G)"},
    {814, "Highlight the detached units (W)\nDetached Units (W)"},
    {816, "Highlight the units each player commands (K)\nCommanded Units (K)"},
    // The "A/I" menu.
    {900, "Toggle Union Manual AI\nUnion Manual AI"},
    {901, "Toggle Union Commander Control AI\nUnion Commander Control"},
    {902, "Toggle Union Automatic AI\nUnion Auto AI"},
    {903, "Toggle Union Automatic with FOW AI\nUnion Auto FOW AI"},
    {904, "Toggle Confederate Manual AI\nConfederate Manual AI"},
    {905, "Toggle Confederate Commander Control AI\nConfederate Commander Control"},
    {906, "Toggle Confederate Automatic AI\nConfederate Auto AI"},
    {907, "Toggle Confederate Automatic with FOW AI\nConfederate Auto FOW AI"},
    {908, "Display Advantage Dialog\nAdvantage"},
    {909, "Adjust Auto Defensive Fire ranges (Alt+F)\nSet Auto Def Fire (Alt+F)"},
    {910, "Activate AI processing (Alt ;)\nActivate AI (Alt ;)"},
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
    // The Settings menu; the commands of its toolbar buttons have tooltips as well.
    {1101, "Play the introduction at start"},
    {1102, "Show the File Selection dialog at start"},
    {1103, "Beep when a command is refused"},
    {1104, "Blink the outline of the current hex"},
    {1105, "Scroll to a hex one step at a time"},
    {1107, "Scroll the map with the scroll bars"},
    {1108, "Scroll the map when the mouse reaches the edge of the window"},
    {1109, "Scroll the map when the mouse reaches the edge of the screen"},
    {1110, "Zoom in and out with the mouse wheel"},
    {1111, "Play the sound effects"},
    {1112, "Play background music"},
    {1113, "Draw the outline of every hex (H)\nHex Outlines (H)"},
    {1114, "Show the hand-drawn picture of the map in the 3D views"},
    {1115, "Highlight hexes by shading them"},
    {1116, "Highlight hexes by outlining them"},
    {1117, "Draw the contours in a light color"},
    {1118, "Draw the contours in a medium color"},
    {1119, "Draw the contours in a dark color"},
    {1120, "Draw the contours in green"},
    {1121, "Draw the contours one pixel wide"},
    {1122, "Draw the contours two pixels wide"},
    {1123, "Draw the contours three pixels wide"},
    {1124, "Save the battle at the end of every phase"},
    {1125, "Show the toolbar with every button at once"},
    {1126, "Show the toolbar buttons of every category\nAll"},
    {1127, "Show the toolbar buttons of the unit commands\nUnit"},
    {1128, "Show the toolbar buttons of combat\nCombat"},
    {1129, "Show the toolbar buttons of the reports\nReport"},
    {1130, "Show the toolbar buttons of the map display\nMap"},
    {1131, "Show the toolbar buttons of the highlights\nHighlight"},
    {1132, "Hide the toolbar, or show it again"},
    {1133, "Show small toolbar buttons"},
    {1134, "Show medium toolbar buttons"},
    {1135, "Show large toolbar buttons"},
    {1136, "Use small map cursors"},
    {1137, "Use standard map cursors"},
    {1138, "Use large map cursors"},
    {1139, "Use the alternative unit symbols"},
    {1140, "Use the alternative color for highlights"},
    {1141, "Encipher the Play-by-E-Mail battle files"},
    {1142, "Redraw the whole map at every scroll step"},
    {1143, "Draw the map labels in a white halo instead of a box"},
    {1144, "Ask before advancing to the next phase"},
    {1145, "Show the results of fire and melee on the map"},
    {1146, "Draw the unit boxes of the hex information panel in color"},
    {1147, "Draw the unit boxes of the hex information panel without color"},
    {1201, "Start in the view last used"},
    {1202, "Start in the 2D extreme zoom-out view"},
    {1203, "Start in the 2D zoom-out view"},
    {1204, "Start in the 2D normal view"},
    {1205, "Start in the 3D zoom-out view"},
    {1206, "Start in the 3D normal view"},
    {1207, "Display the optional rules of the current battle"},
    {1301, "Show the hex information panel at the left"},
    {1302, "Show the hex information panel at the right"},
    {1303, "Show the hex information panel at the top"},
    {1304, "Show the hex information panel at the bottom"},
    {1501, "Zoom in (=)\nZoom In (=)"},
    {1502, "Zoom out (-)\nZoom Out (-)"},
    {1503, "Go to the next stack that can still act (N)\nNext Stack (N)"},
    {1504, "Go to the previous stack that can still act (P)\nPrevious Stack (P)"},
    {1506, "Roaming Mode\nRoaming Mode"},
    // The "Action Speed" submenu of the Settings menu.
    {1609, "Set action to top speed (F8)\nTop Speed (F8)"},
    {1610, "Speed up action (F7)\nSpeed Up (F7)"},
    {1611, "Set action to default speed (F6)\nDefault Speed (F6)"},
    {1612, "Slow down action (F5)\nSlow Down (F5)"},
    {1613, "Set AI action to top speed (Alt+F8)\nTop Speed (Alt+F8)"},
    {1614, "Speed up AI action (Alt+F7)\nSpeed Up (Alt+F7)"},
    {1615, "Set AI action to default speed (Alt+F6)\nDefault Speed (Alt+F6)"},
    {1616, "Slow down AI action (Alt+F5)\nSlow Down (Alt+F5)"},
    {1617, "Set Replay action to top speed (Ctrl+F8)\nTop Speed (Ctrl+F8)"},
    {1618, "Speed up Replay action (Ctrl+F7)\nSpeed Up (Ctrl+F7)"},
    {1619, "Set Replay action to default speed (Ctrl+F6)\nDefault Speed (Ctrl+F6)"},
    {1620, "Slow down Replay action (Ctrl+F5)\nSlow Down (Ctrl+F5)"},
    {1621, "Pause/Unpause action (F9)\nPause/Unpause (F9)"},
    {1622, "Set all play mode action to top speed\nTop Speed All"},
    {1623, "Reset all play mode action to default speed\nDefault Speed All"},
    {1624, "Show game speed (delay) settings, all game modes\nShow All Speeds"},
    {1625, "Confirm game speed (delay) changes\nConfirm Speed Changes"},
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
    {40002, "Return every setting to its default"},
};

// "MainMenu": the File menu first and the phase menu second, whose name and "Next" command
// follow turn or phase play.
// clang-format off
constexpr MenuEntry MainMenuEntries[] = {
    {0, 0, "File"},          {1, 101, "New..."},     {1, 102, "Open..."},
    {1, 103, "Save"},        {1, 104, "Save As..."}, {1, 105, "Selection..."},
    {1, 106, "Snapshot..."}, {1, 107, "Replay..."},  {1, 0, nullptr},
    {1, 108, "Exit"},        {0, 0, "Turn"},         {1, 202, "Next"},
    // The unit commands and the melee.
    {0, 0, "Command"},
    {1, 301, "To Top of Stack\tCtrl+Y"},
    {1, 302, "To Bottom of Stack\tCtrl+Z"},
    {1, 0, nullptr},
    {1, 303, "Turn Clockwise\tCtrl+H"},
    {1, 304, "Turn Counterclockwise\tCtrl+F"},
    {1, 305, "About Face\tCtrl+G"},
    {1, 306, "Change Formation\tCtrl+C"},
    {1, 0, nullptr},
    {1, 307, "Make Entrenchments\tCtrl+E"},
    {1, 308, "Repair Bridge\tCtrl+R"},
    {1, 309, "Deploy/Recall Skirmishers\tCtrl+S"},
    {1, 310, "Recrew Battery\tCtrl+W"},
    {1, 311, "Spike Battery\tCtrl+K"},
    {1, 312, "Remove From Map\tCtrl+X"},
    {1, 0, nullptr},
    {1, 313, "Artillery Dialog...\tCtrl+A"},
    {1, 314, "Undo Last Movement\tCtrl+U"},
    {0, 0, "Melee"},
    {1, 401, "Begin Melee\tCtrl+I"},
    {1, 402, "Clear Melee\tCtrl+L"},
    {1, 403, "Add to Melee\tCtrl+J"},
    {1, 404, "Resolve Melee\tCtrl+P"},
    {1, 405, "Show Odds\tCtrl+O"},
    // The View menu with its Highlight submenu, and the Info menu's organisation and search.
    {0, 0, "View"},
    {1, 724, "2D Extreme Zoom-Out View\t1"},
    {1, 725, "2D Zoom-Out View\t2"},
    {1, 726, "2D Normal View\t3"},
    {1, 727, "3D Zoom-Out View\t4"},
    {1, 728, "3D Normal View\t5"},
    {1, 0, nullptr},
    {1, 701, "Units Off\tU"},
    {1, 702, "Leaders On Top\tL"},
    {1, 703, "Unit Bases\tB"},
    {1, 722, "Brigade Colors\tZ"},
    {1, 704, "Carnage\tBackspace"},
    {1, 705, "Objectives\tO"},
    {1, 706, "Supply Sources\tY"},
    {1, 723, "Trench Values\tT"},
    {1, 721, "A/I Orders\t;"},
    {1, 0, nullptr},
    {1, 707, "Reachable Hexes\t0"},
    {1, 729, "Fire Range\tShift+F"},
    {1, 708, "Visible Hexes\tV"},
    {1, 709, "Command Range\tC"},
    {1, 0, "Highlight"},
    {2, 808, "Fixed Units\tX"},
    {2, 801, "Spotted Units\tE"},
    {2, 812, "Low on or Out of Ammo, or Uncrewed\tA"},
    {2, 802, "Fired/Fought Units\tF"},
    {2, 803, "Moved Units\tM"},
    {2, 804, "Routed Units\tNumpad /"},
    {2, 805, "Disrupted Units\tD"},
    {2, 814, "Detached Units\tW"},
    {2, 813, "High Fatigue Units\tG"},
    {2, 809, "Isolated Units\tI"},
    {2, 810, "Mixed Unit Stacks\tNumpad *"},
    {2, 807, "Non-Full Strength Units\tNumpad -"},
    {2, 806, "Supply Wagons\tS"},
    {2, 811, "Organization\tQ"},
    {2, 816, "Commanded Units\tK"},
    {1, 0, nullptr},
    {1, 710, "Map Labels\t`"},
    {1, 712, "2D Map Slopes\t]"},
    {1, 713, "Map Contours\t["},
    {1, 714, "Map Elevations\t."},
    {1, 715, "Map Coordinates\t,"},
    {1, 716, "Map Combat Modifiers\t/"},
    {1, 717, "Map Unit Strength\tTab"},
    {1, 0, nullptr},
    {1, 711, "Full Screen Map\t\\"},
    {1, 720, "Jump Dialog...\tJ"},
    {0, 0, "Info"},
    {1, 718, "Show Organization...\tAlt+Q"},
    {1, 719, "Find Leader or Units...\tAlt+\\"},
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
    // The computer opponent: who plays each side, the advantage, activation.
    {0, 0, "A/I"},
    {1, 900, "Union (Manual)"},
    {1, 901, "Union (Commander Control)..."},
    {1, 902, "Union (Automatic)"},
    {1, 903, "Union (Automatic with Fog-of-War)"},
    {1, 0, nullptr},
    {1, 904, "Rebel (Manual)"},
    {1, 905, "Rebel (Commander Control)..."},
    {1, 906, "Rebel (Automatic)"},
    {1, 907, "Rebel (Automatic with Fog-of-War)"},
    {1, 0, nullptr},
    {1, 908, "Set Advantage"},
    {1, 909, "Adjust Auto Defensive Fire\tAlt+F"},
    {1, 910, "Activate A/I\tAlt+;"},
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
    {1, 0, "Action Speed"},
    {2, 1609, "Top Speed\tF8"},
    {2, 1610, "Speed Up\tF7"},
    {2, 1611, "Default Speed\tF6"},
    {2, 1612, "Slow Down\tF5"},
    {2, 0, nullptr},
    {2, 0, "AI Play"},
    {3, 1613, "Top Speed\tAlt+F8"},
    {3, 1614, "Speed Up\tAlt+F7"},
    {3, 1615, "Default Speed\tAlt+F6"},
    {3, 1616, "Slow Down\tAlt+F5"},
    {2, 0, "Replay"},
    {3, 1617, "Top Speed\tCtrl+F8"},
    {3, 1618, "Speed Up\tCtrl+F7"},
    {3, 1619, "Default Speed\tCtrl+F6"},
    {3, 1620, "Slow Down\tCtrl+F5"},
    {2, 0, nullptr},
    {2, 1621, "Pause/Unpause\tF9"},
    {2, 1622, "Top Speed All"},
    {2, 1623, "Default Speed All"},
    {2, 1624, "Show All Speeds"},
    {2, 1625, "Confirm Speed Changes"},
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
    // The Help menu, last.
    {0, 0, "Help"},
    {1, 1401, "General Help\tF1"},
    {1, 1402, "User Manual\tF2"},
    {1, 1403, "Parameter Data\tF3"},
    {1, 1404, "Campaign Notes\tF4"},
    {1, 1405, "Getting Started"},
    {1, 1406, "Changes File"},
    {1, 1407, "About "},
};
// clang-format on

// "ProgramAccel": each key runs one command.
const AccelEntry ProgramAccelEntries[] = {
    {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_F12), 1505},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Space), 1506},
    {QKeyCombination(Qt::Key_R), 1506},
    {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_F8), 1507},
    {QKeyCombination(Qt::Key_H), 1113},
    // The unit commands: Ctrl letters, the keypad (told apart from the main-row digits of the
    // zoom levels), Home, End, PgDn, Del and Space; and the melee.
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Y), 301},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Z), 302},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_H), 303},
    {QKeyCombination(Qt::KeypadModifier, Qt::Key_6), 303},
    {QKeyCombination(Qt::Key_PageDown), 303},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_F), 304},
    {QKeyCombination(Qt::KeypadModifier, Qt::Key_4), 304},
    {QKeyCombination(Qt::Key_Delete), 304},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_G), 305},
    {QKeyCombination(Qt::KeypadModifier, Qt::Key_5), 305},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_C), 306},
    {QKeyCombination(Qt::KeypadModifier, Qt::Key_0), 306},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_E), 307},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_R), 308},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_S), 309},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_W), 310},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_K), 311},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_X), 312},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_A), 313},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_U), 314},
    {QKeyCombination(Qt::KeypadModifier, Qt::Key_1), 1601},
    {QKeyCombination(Qt::KeypadModifier, Qt::Key_2), 1602},
    {QKeyCombination(Qt::KeypadModifier, Qt::Key_3), 1603},
    {QKeyCombination(Qt::KeypadModifier, Qt::Key_7), 1604},
    {QKeyCombination(Qt::KeypadModifier, Qt::Key_8), 1605},
    {QKeyCombination(Qt::KeypadModifier, Qt::Key_9), 1606},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_T), 1607},
    {QKeyCombination(Qt::Key_Home), 1607},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_V), 1608},
    {QKeyCombination(Qt::Key_End), 1608},
    {QKeyCombination(Qt::Key_Space), 1626},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_I), 401},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_L), 402},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_J), 403},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_P), 404},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_O), 405},
    // The display layer's keys; the numeric keypad's "/", "*" and "-" are keys of their own.
    {QKeyCombination(Qt::Key_U), 701},
    {QKeyCombination(Qt::Key_L), 702},
    {QKeyCombination(Qt::Key_B), 703},
    {QKeyCombination(Qt::Key_Backspace), 704},
    {QKeyCombination(Qt::Key_O), 705},
    {QKeyCombination(Qt::Key_Y), 706},
    {QKeyCombination(Qt::Key_0), 707},
    {QKeyCombination(Qt::Key_V), 708},
    {QKeyCombination(Qt::Key_C), 709},
    {QKeyCombination(Qt::Key_QuoteLeft), 710},
    {QKeyCombination(Qt::Key_Backslash), 711},
    {QKeyCombination(Qt::Key_BracketRight), 712},
    {QKeyCombination(Qt::Key_BracketLeft), 713},
    {QKeyCombination(Qt::Key_Period), 714},
    {QKeyCombination(Qt::Key_Comma), 715},
    {QKeyCombination(Qt::Key_Slash), 716},
    {QKeyCombination(Qt::Key_Tab), 717},
    {QKeyCombination(Qt::AltModifier, Qt::Key_Q), 718},
    {QKeyCombination(Qt::AltModifier, Qt::Key_Backslash), 719},
    {QKeyCombination(Qt::Key_J), 720},
    {QKeyCombination(Qt::Key_Semicolon), 721},
    {QKeyCombination(Qt::Key_Z), 722},
    {QKeyCombination(Qt::Key_T), 723},
    {QKeyCombination(Qt::Key_1), 724},
    {QKeyCombination(Qt::Key_2), 725},
    {QKeyCombination(Qt::Key_3), 726},
    {QKeyCombination(Qt::Key_4), 727},
    {QKeyCombination(Qt::Key_5), 728},
    {QKeyCombination(Qt::ShiftModifier, Qt::Key_F), 729},
    {QKeyCombination(Qt::Key_X), 808},
    {QKeyCombination(Qt::Key_E), 801},
    {QKeyCombination(Qt::Key_A), 812},
    {QKeyCombination(Qt::Key_F), 802},
    {QKeyCombination(Qt::Key_M), 803},
    {QKeyCombination(Qt::KeypadModifier, Qt::Key_Slash), 804},
    {QKeyCombination(Qt::Key_D), 805},
    {QKeyCombination(Qt::Key_W), 814},
    {QKeyCombination(Qt::Key_G), 813},
    {QKeyCombination(Qt::Key_I), 809},
    {QKeyCombination(Qt::KeypadModifier, Qt::Key_Asterisk), 810},
    {QKeyCombination(Qt::KeypadModifier, Qt::Key_Minus), 807},
    {QKeyCombination(Qt::Key_S), 806},
    {QKeyCombination(Qt::Key_Q), 811},
    {QKeyCombination(Qt::Key_K), 816},
    {QKeyCombination(Qt::Key_Equal), 1501},
    {QKeyCombination(Qt::Key_Minus), 1502},
    {QKeyCombination(Qt::Key_N), 1503},
    {QKeyCombination(Qt::Key_P), 1504},
    // The Help menu's keys; Ctrl+Alt with a main-row digit sets the log level, Ctrl+Alt with F1
    // to F6 is reserved.
    {QKeyCombination(Qt::Key_F1), 1401},
    {QKeyCombination(Qt::Key_F2), 1402},
    {QKeyCombination(Qt::Key_F3), 1403},
    {QKeyCombination(Qt::Key_F4), 1404},
    {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_0), 1408},
    {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_1), 1409},
    {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_2), 1410},
    {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_3), 1411},
    {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_4), 1412},
    {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_5), 1413},
    {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_6), 1414},
    {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_7), 1415},
    {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_8), 1416},
    {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_9), 1417},
    {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_F1), 1418},
    {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_F2), 1419},
    {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_F3), 1420},
    {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_F4), 1421},
    {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_F5), 1422},
    {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_F6), 1423},
    // The computer opponent's commands and the action speeds.
    {QKeyCombination(Qt::AltModifier, Qt::Key_F), 909},
    {QKeyCombination(Qt::AltModifier, Qt::Key_Semicolon), 910},
    {QKeyCombination(Qt::Key_F8), 1609},
    {QKeyCombination(Qt::Key_F7), 1610},
    {QKeyCombination(Qt::Key_F6), 1611},
    {QKeyCombination(Qt::Key_F5), 1612},
    {QKeyCombination(Qt::AltModifier, Qt::Key_F8), 1613},
    {QKeyCombination(Qt::AltModifier, Qt::Key_F7), 1614},
    {QKeyCombination(Qt::AltModifier, Qt::Key_F6), 1615},
    {QKeyCombination(Qt::AltModifier, Qt::Key_F5), 1616},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_F8), 1617},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_F7), 1618},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_F6), 1619},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_F5), 1620},
    {QKeyCombination(Qt::Key_F9), 1621},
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

// Checks each id against the one before it at compile time. Equal neighbours fail as well as
// falling ones, so true means that the ids both rise and differ, which is what the binary search
// in LoadResourceString needs. Gaps are fine: 814 is followed by 816.
constexpr bool IdsAscend()
{
    // Starting at 1 gives each step a predecessor to compare with.
    for (std::size_t i = 1; i < std::size(Strings); ++i)
        if (Strings[i - 1]._id >= Strings[i]._id) return false;
    return true;
}
// A string added in the wrong place or under a used id stops the build here, instead of making
// lookups miss at run time. A new text for 815, for example, must go between 814 and 816.
static_assert(IdsAscend(), "the string table's ids ascend, each once");

// Searches depth first, in the order of the menus, and hands the result back through found, which
// is also the signal to stop. The caller must pass it as null, or the search ends at once.
void FindIn(const QList<QAction *> &actions, int id, QAction *&found)
{
    for (QAction *action : actions) {
        // A match inside a submenu returns only from that level; this test then ends the loops of
        // the levels above, so the first match in menu order wins.
        if (found != nullptr) return;
        if (CommandId(action) == id) {
            found = action;
            return;
        }
        // An action that opens a drop-down holds a menu, and plain commands and separators hold
        // none, so the recursion goes just where there are entries below. Command 1613 is reached
        // this way through Settings, Action Speed and AI Play.
        if (const QMenu *menu = action->menu()) FindIn(menu->actions(), id, found);
    }
}

// The keypad's keys, told apart from the main row's by the keypad modifier. The platform's
// shortcuts cannot be trusted with that modifier: the X11 platform leaves it out when it matches a
// key to the shortcuts, so that a keypad shortcut never fires there and the key falls back to the
// shortcut of its main-row look-alike (the keypad's 3 choosing a zoom level). Keypad keys are
// therefore taken from the shortcuts at the shortcut check: a bound one runs its command from the
// key press itself, as a shortcut would have; an unbound one reaches the window's key handling as
// a key of its own.
class KeypadKeys : public QObject
{
public:
    // The window is the parent, so this object is deleted with it and InstallAccelerators need not
    // keep a pointer beyond its own run. map_view may be null; InMapView then answers false for
    // every widget.
    KeypadKeys(QWidget &window, QWidget *map_view)
        : QObject(&window)
        , _window(window)
        , _map_view(map_view)
    {
        // The filter sits on the application because key events go to the widget with the focus; a
        // filter on the window object would see only the events sent to the window itself. The
        // price is that events of other windows pass through here too, so eventFilter sorts out
        // the foreign ones early.
        qApp->installEventFilter(this);
    }

    // Ties a key to the action that InstallAccelerators made for it. The key is stored as one
    // number holding modifiers and key together, so keypad 6 and the main row's 6 are different
    // entries. emplace keeps what is there: a second action for the same key is ignored.
    void Bind(QKeyCombination keys, QAction *action)
    {
        // The QPointer turns null when the action is deleted, and eventFilter then treats the key
        // as unbound.
        _keypad.emplace(keys.toCombined(), QPointer<QAction>(action));
    }
    // Records a key of the table whatever its kind. eventFilter asks this set whether a keypad key
    // without a command of its own has a main-row twin that would otherwise answer for it.
    void Note(QKeyCombination keys) { _bound.insert(keys.toCombined()); }

protected:
    // Qt first offers a key as ShortcutOverride, asking whether the receiver wants it for itself.
    // If that is accepted, no shortcut is tried and the key comes again as an ordinary KeyPress.
    // The filter accepts the first and acts on the second. For keypad 3, bound to 1603, the
    // override keeps 726 of the main row's 3 from running, and the press that follows triggers
    // 1603.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // Other events pass untouched and at little cost, which matters for a filter on the whole
        // application. After this test the cast to QKeyEvent below is correct, since both types
        // are carried by that class.
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        // Main-row keys are left to the ordinary shortcuts that InstallAccelerators sets up.
        if (!modifiers.testFlag(Qt::KeypadModifier)) return false;
        const auto *widget = qobject_cast<const QWidget *>(watched);
        // A key event also passes through the platform window object, which is not a widget;
        // skipping it there means that the press is handled once, at the widget. Widgets of other
        // top-level windows, such as dialogs, are left out too, so keypad digits typed there stay
        // digits.
        if (widget == nullptr || widget->window() != &_window) return false;
        // The modifiers are kept whole, so the match is exact: keypad 6 runs 303, while Ctrl with
        // keypad 6 is not in the table and goes on to the look-alike test below.
        const QKeyCombination keypad(modifiers, Qt::Key(key->key()));
        const auto bound = _keypad.find(keypad.toCombined());
        if (bound != _keypad.end() && bound->second != nullptr) {
            // A bare key belongs to the map view, as its shortcut would.
            if (IsMapFocusKey(keypad) && !InMapView(widget)) return false;
            // Both events are accepted and stopped here, the first to hold back the shortcuts and
            // the second because it has been dealt with.
            event->accept();
            // The command runs on the press alone, since the override comes before it and would
            // run it a second time. A disabled action runs nothing, but the key is still used up,
            // so it does not turn into the command of its main-row twin.
            if (type == QEvent::KeyPress && bound->second->isEnabled()) bound->second->trigger();
            return true;
        }
        // From here on the keypad key has no command. Its press goes on to the widget as usual;
        // only the override needs an answer.
        if (type != QEvent::ShortcutOverride) return false;
        // Taking away the keypad modifier gives the key that a platform ignoring the modifier
        // would look for. Keypad "." becomes ".", which runs 714; Ctrl+Alt with keypad 4 becomes
        // Ctrl+Alt+4, which runs 1412.
        const auto main_row = QKeyCombination(modifiers & ~Qt::KeypadModifier, Qt::Key(key->key()));
        // With no main-row twin in the table nothing can be mistaken, and the key keeps its normal
        // course. The keypad's Enter is such a key.
        if (!_bound.contains(main_row.toCombined())) return false;
        // Accepting the override without running anything keeps the twin's shortcut quiet; the
        // KeyPress that follows is then let through by the type test above.
        event->accept();
        return true;
    }

private:
    // Gives keypad keys the same reach as Qt::WidgetWithChildrenShortcut gives the bare main-row
    // keys: the map view itself or a widget inside it. isAncestorOf does not count a widget as its
    // own ancestor, hence the separate comparison.
    bool InMapView(const QWidget *widget) const
    {
        return _map_view != nullptr && (widget == _map_view || _map_view->isAncestorOf(widget));
    }

    // Also the parent object, which deletes this one; used to tell the window's own widgets from
    // those of dialogs.
    QWidget &_window;
    // Not owned, and may be null; otherwise it must stay alive while the filter is installed,
    // since InMapView reads it.
    QWidget *_map_view;
    std::set<int> _bound;                     // every key of the table
    std::map<int, QPointer<QAction>> _keypad; // the keypad's keys and their actions
};

} // namespace

// The span refers to the constant table itself, which lasts for the whole program, so it may be
// kept; its entries come in ascending id order.
std::span<const StringResource> StringTable()
{
    return Strings;
}

// Returns a null string for an id without a text, so callers can ask for any id. The command ids
// of the Help menu, 1401 to 1407, are in the menu but not in the table and come back empty.
QString LoadResourceString(int id)
{
    // lower_bound halves the range at each step and ends at the first id that is not below the
    // wanted one, which relies on the order checked by IdsAscend.
    const auto found = std::lower_bound(std::begin(Strings), std::end(Strings), id,
                                        [](const StringResource &s, int v) { return s._id < v; });
    // That first id need not be the wanted one: 815 lands on 816, and 40003 lands past the end.
    // The test for the end comes first because the end must not be read.
    if (found == std::end(Strings) || found->_id != id) return {};
    return QString::fromUtf8(found->_text);
}

// Yields the part before the line break. Id 101 gives "Start new battle"; id 1001, which has no
// break, gives its whole text; id 1009, which has no string, gives an empty one.
QString CommandPrompt(int id)
{
    const QString text = LoadResourceString(id);
    return text.section(QLatin1Char('\n'), 0, 0);
}

// Yields the part after the line break. Id 101 gives "New Battle"; id 1001 gives nothing, as its
// text has no second part, and the prompt is not used in its place.
QString CommandToolTip(int id)
{
    const QString text = LoadResourceString(id);
    const qsizetype at = text.indexOf(QLatin1Char('\n'));
    // indexOf gives -1 when there is no break; without the test, mid(0) would return the whole
    // prompt as the tooltip.
    return at < 0 ? QString() : text.mid(at + 1);
}

// The order of the entries is the structure: BuildMenuBar puts an entry under the last drop-down
// of the depth above it, and MenuBarItem counts the depth 0 entries from the left. Moving a line
// can thus move it into another menu or shift the positions.
std::span<const MenuEntry> MainMenu()
{
    return MainMenuEntries;
}

// Several keys may name one command, as Ctrl+H, keypad 6 and PgDn do for 303. A key should stand
// in the table once: Qt treats two active shortcuts with the same key as ambiguous and triggers
// neither action.
std::span<const AccelEntry> ProgramAccel()
{
    return ProgramAccelEntries;
}

// Tells whether a key acts only while the map view has the focus. Keys that would type a character
// or move a cursor in an input field must not be taken from it, so U, Shift+F and keypad 6 give
// true. Ctrl+H, Alt+Z and F9 give false and act across the window. InstallAccelerators picks an
// action's owner and context by this, and KeypadKeys follows the same rule.
bool IsMapFocusKey(QKeyCombination keys)
{
    // Function keys type nothing: they act anywhere in the window, as keys with Ctrl or Alt do.
    if (keys.key() >= Qt::Key_F1 && keys.key() <= Qt::Key_F35) return false;
    // Shift and the keypad modifier do not count here: a shifted letter or a keypad digit is still
    // typed text.
    return !keys.keyboardModifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier);
}

// Turns the flat list into nested menus in one pass. Each entry carries its depth, and its parent
// is the drop-down most recently opened one level up, so the entries of a menu follow its title
// directly. Id and text together tell the kind: an id makes a command, a text without an id a
// drop-down, and neither a separator. The chain is told of each command and each drop-down made
// here.
void BuildMenuBar(QMenuBar &bar, std::span<const MenuEntry> menu, const CommandChain &chain)
{
    XC_TRACE(TraceLevel);
    // The open drop-down of each depth while the description is read.
    std::vector<QMenu *> open;
    for (const MenuEntry &entry : menu) {
        // A negative depth counts as 0, since the cast to an unsigned type would make it huge.
        const auto depth = static_cast<std::size_t>(std::max(entry._depth, 0));
        // Closes the drop-downs at this depth and below before placing the entry. After the last
        // command of AI Play, open holds Settings, Action Speed and AI Play; "Replay" has depth 2,
        // so AI Play is dropped and Action Speed becomes the parent. The minimum keeps the vector
        // from growing, which would add null menus.
        open.resize(std::min(open.size(), depth));
        // Separators carry a null text; the empty string takes its place so that the conversion
        // can be done before the kind of entry is known.
        const QString text = QString::fromUtf8(entry._text != nullptr ? entry._text : "");
        if (depth == 0) {
            // Such a command opens no drop-down, so a deeper entry right after it would find no
            // menu. MainMenuEntries has none of this kind; its depth 0 lines are all titles.
            if (entry._id != 0) {
                // A command on the bar itself.
                QAction *action = bar.addAction(text);
                chain.Bind(action, entry._id);
                continue;
            }
            QMenu *drop_down = bar.addMenu(text);
            // The chain gets the drop-down before any entry is in it, as the entries are added by
            // later steps of the loop.
            chain.BindMenu(drop_down);
            open.push_back(drop_down);
            continue;
        }
        // Depth may grow by only one at a time. An entry of depth 3 straight after a command of
        // depth 1 finds one open menu, is logged and left out, and the reading goes on with the
        // next entry.
        if (open.size() < depth) {
            XC_LOG(LogToErrorLog, false, LogError, 0, "menu entry \"%s\" has no menu above it",
                   entry._text != nullptr ? entry._text : "");
            continue;
        }
        // After the resize and the test above, open holds exactly depth menus, so its last element
        // is the parent.
        QMenu *parent = open[depth - 1];
        // The separator test must also ask for the null text, because a drop-down has the id 0 as
        // well.
        if (entry._id == 0 && entry._text == nullptr) {
            parent->addSeparator();
        } else if (entry._id == 0) {
            QMenu *drop_down = parent->addMenu(text);
            chain.BindMenu(drop_down);
            // It lands at index depth, where entries one level deeper look for their parent.
            open.push_back(drop_down);
        } else {
            // Qt shows the part of the text after a tab in the menu's shortcut column. It is only
            // a label there: the keys come from the actions of InstallAccelerators, so a changed
            // key has to be changed in both tables, and in the string table where the prompt names
            // it.
            QAction *action = parent->addAction(text);
            chain.Bind(action, entry._id);
            // An id without a string, such as 1009, leaves the status tip empty.
            action->setStatusTip(CommandPrompt(entry._id));
            chain.UpdateAction(action);
        }
    }
}

// Positions count from 0 from the left: in a bar built from MainMenu, 0 is File and 1 the phase
// menu. A position out of range gives null. For a drop-down the action's menu() leads on to the
// menu itself.
QAction *MenuBarItem(const QMenuBar &bar, int position)
{
    const QList<QAction *> items = bar.actions();
    return position >= 0 && position < items.size() ? items[position] : nullptr;
}

// Returns null when no menu holds the command. The search covers just the actions of the bar and
// its drop-downs; the actions that InstallAccelerators makes for the same ids belong to widgets
// and are not found, so a caller who changes the result changes the menu entry alone.
QAction *FindMenuCommand(const QMenuBar &bar, int id)
{
    QAction *found = nullptr;
    FindIn(bar.actions(), id, found);
    return found;
}

// Gives each key an action of its own, so a command with three keys gets three actions, all bound
// to the same id. The result follows the table's order but leaves out skipped keys, so its indexes
// need not match the table's. Call it once per window: a second call would add a second set of the
// same shortcuts and another keypad filter.
std::vector<QAction *> InstallAccelerators(std::span<const AccelEntry> table, QWidget &window,
                                           QWidget *map_view, const CommandChain &chain)
{
    XC_TRACE(TraceLevel);
    std::vector<QAction *> actions;
    // Made before the loop because each entry is noted in it; the window owns it as its parent,
    // which is why no delete follows.
    auto *keypad = new KeypadKeys(window, map_view);
    for (const AccelEntry &entry : table) {
        // Noted before the owner is checked, so the set is complete even when a key gets no
        // action.
        keypad->Note(entry._keys);
        const bool map_key = IsMapFocusKey(entry._keys);
        // A map key belongs to the map view and the rest to the window. Without a map view the map
        // keys are left out, while Ctrl, Alt and function keys are still installed.
        QWidget *owner = map_key ? map_view : &window;
        if (owner == nullptr) continue;
        auto *action = new QAction(owner);
        action->setShortcut(QKeySequence(entry._keys));
        // With the narrower context, U or Space acts only while the map view or a widget in it has
        // the focus, and stays plain typing in an input field elsewhere. The wider one lets Ctrl+N
        // or F1 act whichever widget of the window has the focus.
        action->setShortcutContext(map_key ? Qt::WidgetWithChildrenShortcut : Qt::WindowShortcut);
        chain.Bind(action, entry._id);
        // Being the parent is not enough: Qt heeds an action's shortcut only after the action has
        // been added to a widget, and that widget is where the context is measured from.
        owner->addAction(action);
        actions.push_back(action);
        // Keypad keys are set both ways. Where the platform does match the modifier, the filter
        // still takes the key first at the override, so the command runs once.
        if (entry._keys.keyboardModifiers().testFlag(Qt::KeypadModifier))
            keypad->Bind(entry._keys, action);
    }
    return actions;
}
