#pragma once
// The main window's toolbar: the buttons each toolbar type and category shows, their picture
// strips and sizes, where the rows break at a window width, the "None" toggle, the button states
// from the command chain, and the "Next" command that follows turn or phase play. The frame
// makes, places and remakes the toolbar with these.

#include "zrk/ApplOptions.h"

#include <QImage>
#include <QSize>

#include <memory>
#include <vector>

class CommandChain;
class QMenuBar;
class QWidget;
class XCToolBar;

// Program-wide values of the toolbar.
extern int _toolbar_type;            // the type the "toolbartype" handler stores; 4 at start
extern int _toolbar_category;        // the category the "toolbarcategory" handler stores; 0
extern int _remembered_toolbar_type; // the type command "None" restores; 4 at start
// Set when a toolbar is made; the toolbar height grows by one button height per wrapped row and
// feeds edge scrolling.
extern int _toolbar_button_width;
extern int _toolbar_button_height;
extern int _toolbar_height;

// The "None" toolbar keeps this height in the window, though the toolbar height counts 0.
inline constexpr int NoneToolBarHeight = 3;
// Before the category's own buttons: the common part ends with a separator here.
inline constexpr int CommonPartBreak = 33;
// The "Next" command in phase play and in turn play.
inline constexpr unsigned NextPhaseCommand = 201;
inline constexpr unsigned NextTurnCommand = 202;

// A type as it is built: the older values 1 and 2 stand for medium and large.
int BuiltToolBarType(int type);
// The buttons of a category (command ids, 0 a separator): -1 "Static All"; 0 to 6 the common
// part and the category's own buttons, category 3 (and any other) the "All" set.
std::vector<unsigned> ToolBarButtonSet(int category);
// The picture strip of a type and category: 10 for "None", 11 to 13 for "Static All", 14 to 33
// for the drawn category toolbars.
int ToolBarBitmapId(int type, int category);
// The strip of that resource number from the "Resources" folder; null when it cannot be read.
QImage LoadToolBarBitmap(int id);

// Sizes of a standard toolbar of a type: button, image, and toolbar height with one row.
struct StandardToolBarSize
{
    QSize _button;
    QSize _image;
    int _height;
};
StandardToolBarSize StandardToolBarSizes(int type);
// The image size, and the drawn toolbar's button height, of a type: 20, 30 or 40.
int ToolBarImageSize(int type);

// Makes the toolbar for the program-wide type and category (a type of 1 or 2 is first stored as
// 4 or 5) and sets the program-wide button and toolbar sizes; its buttons show the commands'
// tooltips. A strip that cannot be read leaves the buttons without pictures.
std::unique_ptr<XCToolBar> BuildToolBar(QWidget *parent);
bool IsDrawnToolBar(int type, int category);

// The screen the row breaks of a standard toolbar depend on.
struct ToolBarScreen
{
    int _screen_width; // the primary screen's
    bool _maximised;   // the active window is maximised (or there is none)
};
// The primary screen's width and the active window's show state; with no active window it
// counts as maximised, and a warning is logged.
ToolBarScreen CurrentToolBarScreen();
// Sets the row breaks of the toolbar for the window width, the separators' widths and the
// toolbar height; then the scroller's edge margins follow.
void WrapToolBarRows(XCToolBar &bar, int type, int category, int width,
                     const ToolBarScreen &screen);

// Command "None": a toolbar is remembered and switched off; none is switched back to the
// remembered type (medium when none was ever shown).
void ToggleNoToolBar();

// Greys the buttons of commands that no layer handles or that their update handler disables,
// and checks those that their update handler checks.
void UpdateToolBarButtons(XCToolBar &bar, const CommandChain &chain);

// Names the phase menu (the menu bar's item 1) and the "Next" command for turn or phase play
// (the engine's rule bits, 0x100 phase play): in the menu and on the toolbar the other "Next"
// command becomes this play's, its picture and state kept. Either may be null.
void SetNextMenuText(QMenuBar *menu_bar, XCToolBar *toolbar, int rules);
