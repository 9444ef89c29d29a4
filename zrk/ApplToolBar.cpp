// The main window's toolbar: which buttons it shows, their pictures, how its rows break, and their
// states.

#include "zrk/ApplToolBar.h"

#include "common/addons/lib/Logging.h"
#include "common/platform/CommandMap.h"
#include "common/vulm/lib/Dib.h"
#include "common/vulm/lib/Xc.h"
#include "gr/ArtLayout.h"
#include "src/Units/Units.h"
#include "zrk/Appl.h"
#include "zrk/Resources.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>

#include <algorithm>

int _toolbar_type = static_cast<int>(ToolBarTypeValue::Medium);
int _toolbar_category = static_cast<int>(ToolBarCategoryValue::All);
int _remembered_toolbar_type = static_cast<int>(ToolBarTypeValue::Medium);
// The sizes stay 0 until BuildToolBar sets them, and a height of 0 also marks the "None" toolbar
// for WrapToolBarRows.
int _toolbar_button_width = 0;
int _toolbar_button_height = 0;
int _toolbar_height = 0;

namespace {

constexpr int TypeNone = static_cast<int>(ToolBarTypeValue::None);
constexpr int TypeSmall = static_cast<int>(ToolBarTypeValue::Small);
constexpr int TypeMedium = static_cast<int>(ToolBarTypeValue::Medium);
constexpr int TypeLarge = static_cast<int>(ToolBarTypeValue::Large);
constexpr int CategoryStaticAll = static_cast<int>(ToolBarCategoryValue::StaticAll);

// The "None" toolbar: one separator on buttons of 8 by 7 with images of 1 by 1.
constexpr QSize NoneButton(8, 7);
constexpr QSize NoneImage(1, 1);
// A standard toolbar's height over its rows of buttons; a drawn one's when it is wrapped.
constexpr int StandardBarExtra = 10;
constexpr int DrawnBarExtra = 6;
// Used only for the height set when a drawn toolbar is made; the first wrapping replaces it with
// the larger extra above.
constexpr int DrawnBarFirstExtra = 1;
// How much room a standard toolbar's row wants after a separator: five buttons and their gaps.
constexpr int ButtonsAfterSeparator = 5;
constexpr int ToolButtonGap = 2;
// Separator widths the wrapping gives.
constexpr int SmallSeparatorWidth = 1;
constexpr int SeparatorWidth = 2;
// The gap the width rule of a drawn toolbar leaves at the right end.
constexpr int DrawnRightGap = 2;

// Screen widths at which a maximised "Static All" toolbar changes its fixed row breaks.
constexpr int NarrowScreen = 1024;
constexpr int MidScreen = 1366;
constexpr int WideScreen = 1680;
constexpr int FullHdScreen = 1920;
constexpr int WindowPlacementWarning = 1020;

// Index of a type's size: small, medium, large.
std::size_t SizeIndex(int type)
{
    // Any type other than small or large counts as medium, so the older values must go through
    // BuiltToolBarType first.
    return type == TypeSmall ? 0 : type == TypeLarge ? 2 : 1;
}

std::size_t CategoryIndex(int category)
{
    const auto found = std::find(ToolbarCategories.begin(), ToolbarCategories.end(), category);
    // A category that is not in the table takes the first entry's index, which keeps the picture
    // lookup within its row.
    return found == ToolbarCategories.end()
               ? 0
               : static_cast<std::size_t>(found - ToolbarCategories.begin());
}

// A strip of the face colour for buttons whose pictures could not be read, so that they keep
// their size.
QImage BlankStrip(int width, int height)
{
    // At least one pixel each way, because a QImage with a zero side is null.
    QImage strip(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    strip.fill(QApplication::palette().color(QPalette::Button));
    return strip;
}

bool Contains(std::initializer_list<int> positions, int i)
{
    return std::find(positions.begin(), positions.end(), i) != positions.end();
}

// Whether separator i of a maximised standard toolbar breaks its row on a screen that wide. The
// second of two breaks stands at separator 58, the one before the 59th entry: entry 59 is a
// button, and a break there would never be made.
bool MaximisedBreak(int type, int screen_width, int i, const XCRect &r, int width)
{
    constexpr int FirstOfTwo = 29;
    constexpr int SecondOfTwo = 58;
    constexpr int OneBreak = 41;
    if (type == TypeSmall) {
        // The fixed breaks depend on the screen, not on the window's width. A small toolbar breaks
        // twice below 1024, once from 1024 up to 1919, and not at all from 1920.
        if (screen_width < NarrowScreen) return i == FirstOfTwo || i == SecondOfTwo;
        if (screen_width < FullHdScreen) return i == OneBreak;
        return false;
    }
    // On a narrow screen the larger types are measured against the window instead, and break where
    // another entry as wide as this one would no longer fit.
    if (screen_width < NarrowScreen)
        return 2 * r._right - r._left + StandardBarExtra >= width && i > 0;
    // For example, a screen 1280 wide breaks at 23, 47 and 71, one of 1366 at 29 and 58, and one
    // of 1680 at 41 alone.
    if (screen_width < MidScreen) return Contains({23, 47, 71}, i);
    if (screen_width < WideScreen) return i == FirstOfTwo || i == SecondOfTwo;
    return i == OneBreak;
}

// The row break of button i of a standard toolbar; separators are given their width first.
bool StandardBreak(XCToolBar &bar, int type, int i, int width, const ToolBarScreen &screen)
{
    if (type == TypeNone) return false;
    const bool separator = bar.IsSeparator(i);
    if (type == TypeSmall || type == TypeMedium || type == TypeLarge) {
        // Only separators end rows here.
        if (!separator) return false;
        // The width is set before the rectangle is read, so that the test below measures the
        // separator as it will be shown.
        bar.SetSeparatorWidth(i, type == TypeSmall ? SmallSeparatorWidth : SeparatorWidth);
        const XCRect r = bar.ItemRect(i);
        if (screen._maximised) return MaximisedBreak(type, screen._screen_width, i, r, width);
        // A medium toolbar has buttons 41 wide, so it wants 5 * 43 = 215 after the separator: in a
        // window 1000 wide, a separator whose right edge is at 785 or more ends the row. The first
        // entry never does.
        return r._right + ButtonsAfterSeparator * (_toolbar_button_width + ToolButtonGap) >=
                   width &&
               i > 0;
    }
    // Reached only by a type that is none of the four known ones; here buttons as well as
    // separators may end a row.
    if (separator) bar.SetSeparatorWidth(i, SeparatorWidth);
    const XCRect r = bar.ItemRect(i);
    return 2 * r._right - r._left + StandardBarExtra >= width && i > 0;
}

} // namespace

int BuiltToolBarType(int type)
{
    // Every other value passes through unchanged, so applying this twice does no harm; WrapToolBar
    // relies on that to see whether a setting still needs converting.
    if (type == static_cast<int>(ToolBarTypeValue::OldMedium)) return TypeMedium;
    if (type == static_cast<int>(ToolBarTypeValue::OldLarge)) return TypeLarge;
    return type;
}

std::vector<unsigned> ToolBarButtonSet(int category)
{
    std::vector<unsigned> ids;
    if (category == CategoryStaticAll) {
        ids.assign(ToolbarStaticAll.begin(), ToolbarStaticAll.end());
        return ids;
    }
    for (int id : ToolbarCategorySet(category))
        ids.push_back(static_cast<unsigned>(id));
    return ids;
}

int ToolBarBitmapId(int type, int category)
{
    type = BuiltToolBarType(type);
    // "None" is decided before the category, so it has the same picture whatever the category is.
    if (type == TypeNone) return NoneToolbarBitmap;
    if (category == CategoryStaticAll) return StaticToolbarBitmaps[SizeIndex(type)];
    return CategoryToolbarBitmaps[SizeIndex(type)][CategoryIndex(category)];
}

QImage LoadToolBarBitmap(int id)
{
    const Dib dib(BitmapFileName(id).c_str());
    // A null image is the sign of failure. BuildToolBar puts a blank strip in its place for a
    // drawn toolbar and hands it on as it is for the others.
    if (dib.IsEmpty()) return {};
    return DibToImage(dib.Ref(), nullptr, QRect(0, 0, dib.Width(), dib.Height()));
}

int ToolBarImageSize(int type)
{
    return ToolbarImageSizes[SizeIndex(BuiltToolBarType(type))];
}

StandardToolBarSize StandardToolBarSizes(int type)
{
    struct Size
    {
        int _button_width;
        int _button_height;
    };
    // In the order of SizeIndex. A medium toolbar gets buttons of 41 by 37 and a height of 37 + 10
    // = 47 with one row.
    constexpr std::array<Size, 3> Buttons = {{{27, 26}, {41, 37}, {54, 48}}};
    const Size &b = Buttons[SizeIndex(BuiltToolBarType(type))];
    const int image = ToolBarImageSize(type);
    return {QSize(b._button_width, b._button_height), QSize(image, image),
            b._button_height + StandardBarExtra};
}

bool IsDrawnToolBar(int type, int category)
{
    return BuiltToolBarType(type) != TypeNone && category != CategoryStaticAll;
}

std::unique_ptr<XCToolBar> BuildToolBar(QWidget *parent)
{
    XC_TRACE(TraceLevel);
    // Stored back before anything else reads it, so that the later layout works with the type that
    // was really built.
    _toolbar_type = BuiltToolBarType(_toolbar_type);
    const int type = _toolbar_type;
    const int category = _toolbar_category;
    const QImage strip = LoadToolBarBitmap(ToolBarBitmapId(type, category));
    std::unique_ptr<XCToolBar> bar;
    if (type == TypeNone) {
        bar = std::make_unique<XCToolBar>(parent);
        bar->SetSizes(NoneButton, NoneImage);
        bar->SetBitmap(strip);
        constexpr unsigned separator_only[] = {0};
        (void)bar->SetButtons(separator_only, 1);
        _toolbar_button_width = 0;
        _toolbar_button_height = 0;
        // Zero keeps WrapToolBarRows from adding any height for this toolbar.
        _toolbar_height = 0;
    } else if (category == CategoryStaticAll) {
        const StandardToolBarSize sizes = StandardToolBarSizes(type);
        bar = std::make_unique<XCToolBar>(parent);
        bar->SetSizes(sizes._button, sizes._image);
        bar->SetBitmap(strip);
        const std::vector<unsigned> ids = ToolBarButtonSet(category);
        (void)bar->SetButtons(ids.data(), static_cast<int>(ids.size()));
        bar->SetTopMargin(StandardBarExtra / 2);
        _toolbar_button_width = sizes._button.width();
        _toolbar_button_height = sizes._button.height();
        _toolbar_height = sizes._height;
    } else {
        const std::vector<unsigned> ids = ToolBarButtonSet(category);
        const int size = ToolBarImageSize(type);
        // Separators have the id 0 and no picture, so only the other ids count towards the strip's
        // width. With 40 buttons of size 30, a blank strip is 1200 by 60.
        const int images =
            static_cast<int>(std::count_if(ids.begin(), ids.end(), [](unsigned id) { return id; }));
        auto drawn = std::make_unique<XCDrawnToolBar>(
            strip.isNull() ? BlankStrip(images * size, 2 * size) : strip, nullptr, parent);
        (void)drawn->SetButtons(ids.data(), static_cast<int>(ids.size()));
        drawn->SetTopMargin(DrawnBarExtra / 2);
        _toolbar_button_height = size;
        _toolbar_height = size + DrawnBarFirstExtra;
        bar = std::move(drawn);
    }
    bar->SetToolTipSource([](unsigned id) { return CommandToolTip(static_cast<int>(id)); });
    bar->SetPromptSource([](unsigned id) { return CommandPrompt(static_cast<int>(id)); });
    // Called once the new height is stored, since edge scrolling depends on it.
    UpdateEdgeMargins();
    return bar;
}

ToolBarScreen CurrentToolBarScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen the width is 0, which selects the breaks for the narrowest screens.
    const int width = screen != nullptr ? screen->geometry().width() : 0;
    const QWidget *active = QApplication::activeWindow();
    if (active == nullptr) {
        XC_LOG(LogToErrorLog, false, LogWarning, WindowPlacementWarning,
               "in %s(), unable to get active window, by default assuming window placement "
               "SW_SHOWMAXIMIZED",
               "WrapToolBar");
        return {width, true};
    }
    return {width, active->isMaximized()};
}

void WrapToolBarRows(XCToolBar &bar, int type, int category, int width, const ToolBarScreen &screen)
{
    XC_TRACE(TraceLevel);
    // The type is converted first because both the drawn test and the break rules compare it with
    // the newer values.
    type = BuiltToolBarType(type);
    const bool drawn = IsDrawnToolBar(type, category);
    // The height is counted anew from a single row on every call, so repeated layouts do not add
    // up. A drawn medium toolbar with two breaks gets 30 + 6 + 2 * 30 = 96.
    if (_toolbar_height != 0)
        _toolbar_height = _toolbar_button_height + (drawn ? DrawnBarExtra : StandardBarExtra);
    // Entries are taken from first to last because a break set on one moves those after it, and
    // each must be measured where it will stand.
    for (int i = 0; i < bar.ButtonCount(); ++i) {
        // Clears a break left from an earlier width, which would otherwise stay when the window
        // grows.
        bar.SetWrapped(i, false);
        bool wraps = false;
        if (drawn) {
            if (bar.IsSeparator(i)) bar.SetSeparatorWidth(i, SeparatorWidth);
            // The sum below is the right edge plus the entry's own width and the gap. A button
            // from 760 to 790 gives 790 + 30 + 2 = 822, so it ends its row in a window 800 wide.
            const XCRect r = bar.ItemRect(i);
            // The category's own buttons always begin a row of their own.
            wraps = (i == CommonPartBreak && bar.IsSeparator(i)) ||
                    (2 * r._right - r._left + DrawnRightGap >= width && i > 0);
        } else {
            wraps = StandardBreak(bar, type, i, width, screen);
        }
        if (!wraps) continue;
        bar.SetWrapped(i, true);
        if (_toolbar_height != 0) _toolbar_height += _toolbar_button_height;
    }
    UpdateEdgeMargins();
}

void ToggleNoToolBar()
{
    XC_TRACE(TraceLevel);
    const int type = OptionValue("toolbartype");
    if (type != TypeNone) {
        // Only a type that shows a toolbar is remembered, so the second use of the command has
        // something to go back to.
        _remembered_toolbar_type = type;
        (void)SetOption<ToolBarTypeValue>("toolbartype", ToolBarTypeValue::None);
        return;
    }
    (void)SetOption<ToolBarTypeValue>("toolbartype",
                                      static_cast<ToolBarTypeValue>(_remembered_toolbar_type));
}

void UpdateToolBarButtons(XCToolBar &bar, const CommandChain &chain)
{
    for (int i = 0; i < bar.ButtonCount(); ++i) {
        if (bar.IsSeparator(i)) continue;
        const int id = static_cast<int>(bar.CommandId(i));
        CommandUi update(id);
        // With no update handler the button depends only on whether some layer handles the
        // command, and its check mark is left as it was.
        if (!chain.Update(update)) {
            bar.SetButtonEnabled(i, chain.HandlingLayer(id) != nullptr);
            continue;
        }
        bar.SetButtonEnabled(i, update._enabled);
        // An update that says nothing about the check mark leaves the button's present one alone.
        if (update._checked.has_value()) bar.SetChecked(i, *update._checked);
    }
}

void SetNextMenuText(QMenuBar *menu_bar, XCToolBar *toolbar, int rules)
{
    XC_TRACE(TraceLevel);
    const bool phases = (rules & OptionPlayInPhases) != 0;
    // The old id is the one the other kind of play uses. With the phase bit set, an entry for 202
    // becomes 201. When the entry already has the right id, the search for the old one finds
    // nothing and it stays as it is.
    const unsigned old_id = phases ? NextTurnCommand : NextPhaseCommand;
    const unsigned new_id = phases ? NextPhaseCommand : NextTurnCommand;
    if (menu_bar != nullptr) {
        if (QAction *phase_menu = MenuBarItem(*menu_bar, 1))
            phase_menu->setText(phases ? QStringLiteral("Phase") : QStringLiteral("Turn"));
        if (QAction *next = FindMenuCommand(*menu_bar, static_cast<int>(old_id))) {
            // The id is changed on the entry itself, so its place in the menu is kept; its prompt
            // must follow the new command.
            SetCommandId(next, static_cast<int>(new_id));
            next->setText(QStringLiteral("Next"));
            next->setStatusTip(CommandPrompt(static_cast<int>(new_id)));
        }
        menu_bar->update();
    }
    if (toolbar != nullptr) {
        const int index = toolbar->CommandToIndex(old_id);
        // Skipped for a negative index, which means that no button has the old id.
        if (index >= 0) toolbar->SetCommandId(index, new_id);
    }
}
