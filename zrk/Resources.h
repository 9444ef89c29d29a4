#pragma once
// The program's resources as data: the string table (each command's status-line prompt and
// tooltip, the optional rules' descriptions), the menu "MainMenu" and the accelerator table
// "ProgramAccel", which each command layer extends with its own rows; and the code that turns the
// menu into a menu bar and the accelerators into key actions that run commands down the chain.

#include <QKeyCombination>
#include <QString>

#include <span>
#include <vector>

class CommandChain;
class QAction;
class QMenuBar;
class QWidget;

struct StringResource
{
    int _id;
    const char *_text;
};

// The text of a string-table id; empty when the table holds none.
QString LoadResourceString(int id);
// A command's status-line prompt: its text up to the line break (all of it without one).
QString CommandPrompt(int id);
// A command's tooltip: its text after the line break; none without a line break.
QString CommandToolTip(int id);
// The whole table, for checks.
std::span<const StringResource> StringTable();

// One line of a menu description. Depth 0 entries are the menu bar's menus; a deeper entry
// belongs to the nearest entry above it one level up. A command has an id; a drop-down menu has
// id 0 and a text; a separator has id 0 and no text.
struct MenuEntry
{
    int _depth;
    int _id;
    const char *_text;
};
std::span<const MenuEntry> MainMenu();

// One key of an accelerator table and the command it runs. Keys with neither Ctrl nor Alt, other
// than the function keys, act only while the map view has the keyboard focus, so that they still
// reach edits and lists.
struct AccelEntry
{
    QKeyCombination _keys;
    int _id;
};
std::span<const AccelEntry> ProgramAccel();
bool IsMapFocusKey(QKeyCombination keys);

// Fills the menu bar from a description: every command bound to the chain (greyed, checked and
// renamed by its update handlers each time its menu opens) with its prompt as status tip.
void BuildMenuBar(QMenuBar &bar, std::span<const MenuEntry> menu, const CommandChain &chain);
// The top-level drop-down at that position; null past the end.
QAction *MenuBarItem(const QMenuBar &bar, int position);
// The first menu action bound to that command, at any depth; null when none.
QAction *FindMenuCommand(const QMenuBar &bar, int id);

// Installs the table's keys as shortcuts that run their commands: keys with Ctrl or Alt on the
// window, the others on the map view (skipped without one). A shortcut takes its key before the
// window's own key handling sees it. The actions belong to the widgets they were added to.
std::vector<QAction *> InstallAccelerators(std::span<const AccelEntry> table, QWidget &window,
                                           QWidget *map_view, const CommandChain &chain);
