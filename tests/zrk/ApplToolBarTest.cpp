/*
 * Checks the toolbar's button sets and picture strips, then whole bars: their sizes, pictures, row
 * breaks, enabled and checked states, and the Next button that follows turn or phase play. The set
 * tests call free functions and need no window. The others mostly go through Make, which writes
 * two options, initialises from them and builds a bar, so globals such as _toolbar_height describe
 * the bar built or wrapped last. Pictures are recognised by probe art, whose painted colour
 * decodes to a strip's file name and cell number. Row breaks are tested with widths and screens
 * passed in, not read from the machine.
 */
#include "zrk/ApplToolBar.h"

#include "common/platform/CommandMap.h"
#include "common/vulm/lib/Xc.h"
#include "tests/gr/MapViewKit.h"
#include "tests/zrk/ZrkKit.h"
#include "zrk/Resources.h"

#include <QAction>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The bars a test builds are locals of its body, so they are destroyed before _frame, the widget
// they were built on.
class ToolBar : public FrameTest
{
protected:
    ToolBar()
        : FrameTest(HomeArt::Probe)
    {}

    // The toolbar of the settings' type and category, as the frame makes it.
    std::unique_ptr<XCToolBar> Make(int type, int category)
    {
        // Both options must be written before Initialize, which turns them into _toolbar_type and
        // _toolbar_category; BuildToolBar then works from those globals.
        WriteOption("toolbartype", type);
        WriteOption("toolbarcategory", category);
        Initialize();
        return BuildToolBar(&_frame);
    }

    // The probe file and cell painted at the centre of a button.
    static ProbeHit ButtonPicture(XCToolBar &bar, int index)
    {
        // The bar is never shown, so it gets its size here. The image takes the same size, so that
        // a button's rectangle in the bar is also its place in the image.
        bar.resize(bar.sizeHint());
        QImage shown(bar.size(), QImage::Format_RGB32);
        bar.render(&shown);
        const QRect r = bar.ItemRect(index).ToQRect();
        return Decode(shown.pixel(r.center()));
    }

    // The indices of the entries that end a row. The entry after each one starts the next row, so
    // n indices mean n + 1 rows.
    static std::vector<int> Wrapped(const XCToolBar &bar)
    {
        std::vector<int> wrapped;
        for (int i = 0; i < bar.ButtonCount(); ++i)
            if (bar.IsWrapped(i)) wrapped.push_back(i);
        return wrapped;
    }

    QWidget _frame;
};

// An id of 0 marks a separator in a button set. The positions count buttons and separators alike,
// as the bar's own indices do.
std::vector<int> Separators(const std::vector<unsigned> &ids)
{
    std::vector<int> at;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == 0) at.push_back(static_cast<int>(i));
    return at;
}

// What one category's set must hold. The first 34 entries, 0 to 33, are common to the categories,
// so _first_own is the id at index 34.
struct SetCase
{
    int _category;
    std::size_t _entries;
    unsigned _first_own;
    // The id of the last entry, which is 0 where the set ends with a separator, as category 5 does
    // at index 50.
    unsigned _last;
    std::vector<int> _separators;
};

TEST(ToolBarSets, EveryCategoryShowsTheCommonPartThenItsOwnButtons)
{
    const std::vector<int> common = {7, 26, 33};
    const std::vector<SetCase> cases = {
        {0, 97, 301, 816, common}, {1, 50, 301, 709, common},         {2, 41, 313, 402, common},
        {3, 97, 301, 816, common}, // no set of its own: the "All" one
        {4, 46, 604, 606, common}, {5, 51, 1501, 0, {7, 26, 33, 50}}, {6, 46, 802, 816, common},
    };
    for (const SetCase &c : cases) {
        SCOPED_TRACE(c._category);
        const std::vector<unsigned> ids = ToolBarButtonSet(c._category);
        // An assertion rather than an expectation, because the fixed indices below, up to 34,
        // would run past the end of a shorter set.
        ASSERT_EQ(ids.size(), c._entries);
        EXPECT_EQ(ids[0], 1627u);
        EXPECT_EQ(ids[32], NextTurnCommand);
        EXPECT_EQ(ids[34], c._first_own);
        EXPECT_EQ(ids.back(), c._last);
        EXPECT_EQ(Separators(ids), c._separators);
        // The six category buttons, each three entries wide.
        for (int i = 8; i < 26; ++i)
            EXPECT_EQ(ids[static_cast<std::size_t>(i)], 1126u + static_cast<unsigned>(i - 8) / 3);
    }
    // Category -1 is the static toolbar with a layout of its own: it starts with the Next command
    // and ends with 1627, which the category sets put first. Its 13 separators among 83 entries
    // leave 70 buttons, hence images 0 to 69.
    const std::vector<unsigned> all = ToolBarButtonSet(-1);
    ASSERT_EQ(all.size(), 83u);
    EXPECT_EQ(all.front(), NextPhaseCommand);
    EXPECT_EQ(all.back(), 1627u);
    EXPECT_EQ(Separators(all),
              (std::vector<int>{5, 11, 17, 23, 29, 35, 41, 47, 53, 58, 65, 71, 77}));
}

// A type and category with the bitmap id they lead to. Type 0 gives 10 with either category tried.
// Types 1 and 2 give the strips of 4 and 5: (1, -1) and (4, -1) both give 12.
struct StripCase
{
    int _type;
    int _category;
    int _bitmap;
};

TEST(ToolBarSets, EachTypeAndCategoryHasItsStrip)
{
    const std::vector<StripCase> cases = {
        {0, 0, 10}, {0, -1, 10}, {3, -1, 11}, {4, -1, 12}, {5, -1, 13}, {1, -1, 12}, {2, -1, 13},
        {3, 0, 14}, {3, 1, 15},  {3, 2, 16},  {3, 3, 14},  {3, 4, 18},  {3, 5, 19},  {3, 6, 20},
        {4, 0, 21}, {4, 6, 26},  {5, 0, 27},  {5, 2, 29},  {5, 4, 31},  {5, 6, 33},  {1, 5, 25},
    };
    for (const StripCase &c : cases)
        EXPECT_EQ(ToolBarBitmapId(c._type, c._category), c._bitmap)
            << c._type << " " << c._category;
}

TEST_F(ToolBar, StaticAllShowsItsImagesInSetOrderOnButtonsOfTheTypesSize)
{
    // The button is larger than its image, by 7 by 6 pixels for type 3 (27 x 26 around 20) and by
    // 14 by 8 for type 5 (54 x 48 around 40).
    struct Size
    {
        int _type;
        QSize _button;
        int _image;
        const char *_strip;
    };
    for (const Size s : {Size{3, {27, 26}, 20, "Resources/Bitmap11.bmp"},
                         Size{4, {41, 37}, 30, "Resources/Bitmap12.bmp"},
                         Size{5, {54, 48}, 40, "Resources/Bitmap13.bmp"}}) {
        SCOPED_TRACE(s._type);
        // Each round starts from an empty registry, and Make then writes the options and
        // initialises again for the next size.
        OptionRegistry.Clear();
        std::unique_ptr<XCToolBar> bar = Make(s._type, -1);
        EXPECT_EQ(dynamic_cast<XCDrawnToolBar *>(bar.get()), nullptr);
        EXPECT_EQ(bar->ButtonCount(), 83);
        EXPECT_EQ(bar->ButtonSize(), s._button);
        EXPECT_EQ(bar->ImageSize(), QSize(s._image, s._image));
        EXPECT_EQ(_toolbar_button_width, s._button.width());
        EXPECT_EQ(_toolbar_button_height, s._button.height());
        EXPECT_EQ(_toolbar_height, s._button.height() + 10);
        // Button 6 is the sixth image (a separator came before it); the last is image 69.
        EXPECT_EQ(ButtonPicture(*bar, 0), (ProbeHit{s._strip, 0}));
        // Separators take an index but no image, so an entry's image is its index less the
        // separators before it: entry 6 follows the one at 5 and shows image 5, entry 82 follows
        // 13 and shows image 69.
        EXPECT_EQ(ButtonPicture(*bar, 6), (ProbeHit{s._strip, 5}));
        EXPECT_EQ(ButtonPicture(*bar, 82), (ProbeHit{s._strip, 69}));
        EXPECT_EQ(bar->ToolTipOf(82), QStringLiteral("Move/Fire Mode"));
        EXPECT_EQ(bar->ToolTipOf(0), QStringLiteral("Next Phase (Ctrl+N)"));
    }
}

TEST_F(ToolBar, CategoryToolbarsAreDrawnFromTheirStripCheckedFromItsLowerRow)
{
    // _images is the number of cells in one row of the strip: the set's entries less its
    // separators, so 41 - 3 = 38 for category 2 and 97 - 3 = 94 for category 0.
    struct Drawn
    {
        int _type;
        int _category;
        const char *_strip;
        int _images;
        int _height;
    };
    for (const Drawn d : {Drawn{3, 2, "Resources/Bitmap16.bmp", 38, 20},
                          Drawn{4, 0, "Resources/Bitmap21.bmp", 94, 30},
                          Drawn{5, 6, "Resources/Bitmap33.bmp", 43, 40},
                          Drawn{4, 3, "Resources/Bitmap21.bmp", 94, 30}}) {
        SCOPED_TRACE(d._strip);
        OptionRegistry.Clear();
        // Category 3 has no set of its own, so its bar is expected to use the same strip as
        // category 0, Bitmap21 for type 4.
        std::unique_ptr<XCToolBar> bar = Make(d._type, d._category);
        auto *drawn = dynamic_cast<XCDrawnToolBar *>(bar.get());
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->ImageWidth(), d._height);
        EXPECT_EQ(drawn->RowHeight(), d._height);
        EXPECT_EQ(_toolbar_button_height, d._height);
        EXPECT_EQ(_toolbar_height, d._height + 1);
        // Button 34, after three separators, is image 31.
        EXPECT_EQ(ButtonPicture(*bar, 34), (ProbeHit{d._strip, 31}));
        // Cells are numbered on through the strip's second row, so the checked picture of button n
        // is cell n + _images. For button 0 of Bitmap16 that is cell 38.
        bar->SetChecked(0, true);
        EXPECT_EQ(ButtonPicture(*bar, 0), (ProbeHit{d._strip, d._images}));
    }
}

TEST_F(ToolBar, TheNoneToolbarIsOneSeparatorAndCountsNoHeight)
{
    std::unique_ptr<XCToolBar> bar = Make(0, 2);
    EXPECT_EQ(dynamic_cast<XCDrawnToolBar *>(bar.get()), nullptr);
    ASSERT_EQ(bar->ButtonCount(), 1);
    EXPECT_TRUE(bar->IsSeparator(0));
    EXPECT_EQ(bar->ButtonSize(), QSize(8, 7));
    EXPECT_EQ(_toolbar_button_width, 0);
    EXPECT_EQ(_toolbar_button_height, 0);
    EXPECT_EQ(_toolbar_height, 0);
    // Wrapping a bar of type 0 must do nothing, even at a width of 10 pixels: no row break appears
    // and the height stays 0.
    WrapToolBarRows(*bar, 0, 2, 10, {1280, true});
    EXPECT_TRUE(Wrapped(*bar).empty());
    EXPECT_EQ(_toolbar_height, 0);
}

TEST_F(ToolBar, AnOlderMediumTypeBuildsTheMediumToolbarAndIsSavedAsMedium)
{
    std::unique_ptr<XCToolBar> bar = Make(1, 0);
    EXPECT_EQ(_toolbar_type, 4);
    EXPECT_EQ(bar->ButtonSize(), QSize(30, 30));
    // Built directly from an older type, the toolbar stores the new one too.
    _toolbar_type = 2;
    _toolbar_category = -1;
    // The variables are set here without Initialize, so this covers the conversion inside
    // BuildToolBar itself: type 2 becomes 5, the large buttons.
    bar = BuildToolBar(&_frame);
    EXPECT_EQ(_toolbar_type, 5);
    EXPECT_EQ(bar->ButtonSize(), QSize(54, 48));
    SaveOptions(-1, ZoomLevel::ZoomOut3D);
    // The saved value is the 4 that came from the option written as 1, not the 5 now in
    // _toolbar_type, which was reached by setting the variable directly.
    EXPECT_EQ(SavedOption("toolbartype"), 4);
}

TEST_F(ToolBar, NoneTwiceGivesBackTheToolbarOfBefore)
{
    // Type 5 differs from the medium type 4 that the second half of the test expects, so getting 5
    // back shows that the type was remembered.
    WriteOption("toolbartype", 5);
    Initialize();
    ToggleNoToolBar();
    EXPECT_EQ(OptionValue("toolbartype"), 0);
    EXPECT_EQ(_toolbar_type, 0);
    ToggleNoToolBar();
    EXPECT_EQ(OptionValue("toolbartype"), 5);
    EXPECT_EQ(_toolbar_type, 5);

    // Never shown since the start: the medium one comes.
    OptionRegistry.Clear();
    // The remembered type is a global that the first half left at 5, so it is put back to 4 by
    // hand before the program starts with no toolbar.
    _remembered_toolbar_type = 4;
    WriteOption("toolbartype", 0);
    Initialize();
    ToggleNoToolBar();
    EXPECT_EQ(OptionValue("toolbartype"), 4);
}

TEST_F(ToolBar, CategoryRowsBreakAfterTheCommonPartAndByWidth)
{
    std::unique_ptr<XCToolBar> bar = Make(4, 2);
    // Wide: only the common part ends a row.
    WrapToolBarRows(*bar, 4, 2, 4000, {1280, true});
    // Entry 33 is the separator closing the common part, so the category's own buttons start a new
    // row however wide the window is.
    EXPECT_EQ(Wrapped(*bar), (std::vector<int>{33}));
    EXPECT_EQ(bar->SeparatorWidth(7), 2);
    EXPECT_EQ(_toolbar_height, 30 + 6 + 30);
    // 400 pixels: button 13 ends at 392 and a 14th would pass the width; button 27 the same.
    WrapToolBarRows(*bar, 4, 2, 400, {1280, true});
    // Buttons are 30 wide and separators 2. The first row holds 13 buttons and one separator, 13 x
    // 30 + 2 = 392. The second runs from 14 to 27, again 13 buttons and a separator. The third
    // holds the rest of the common part.
    EXPECT_EQ(Wrapped(*bar), (std::vector<int>{13, 27, 33}));
    EXPECT_EQ(_toolbar_height, 30 + 6 + 3 * 30);
    // Entry 34 opens the fourth row: x is 0, and three rows of 30 lie above it below a margin of
    // 3, so its top is 93.
    EXPECT_EQ(bar->ItemRect(34), (XCRect{0, 3 + 3 * 30, 30, 3 + 4 * 30}));
    // The edge scrolling follows the toolbar's height.
    EXPECT_EQ(_edge_top_margin, _toolbar_height + _panel_top_margin);
}

// One bar of category -1 wrapped for a window width, a screen width and the maximised flag, with
// the entries expected to end rows.
struct WrapCase
{
    const char *_name;
    // The cases use 3, 4 and 5, named small, medium and large in the case names.
    int _type;
    int _width;
    int _screen_width;
    bool _maximised;
    std::vector<int> _wrapped;
};

TEST_F(ToolBar, StaticAllRowsBreakByScreenWidthWhenMaximisedElseByWindowWidth)
{
    const std::vector<WrapCase> cases = {
        {"medium maximised on 1280 whatever the window", 4, 300, 1280, true, {23, 47, 71}},
        {"medium maximised on 1280, a wide window", 4, 3000, 1280, true, {23, 47, 71}},
        // The second of two breaks is the separator before entry 59, which is a button.
        {"large maximised on 1400", 5, 3000, 1400, true, {29, 58}},
        {"medium maximised on 1920", 4, 300, 1920, true, {41}},
        {"small maximised on 800", 3, 3000, 800, true, {29, 58}},
        {"small maximised on 1280", 3, 300, 1280, true, {41}},
        {"small maximised on 1920", 3, 300, 1920, true, {}},
        // Separators 2 wide after five 41-pixel buttons end at 207: 2 x 207 - 205 + 10 = 219;
        // the one after four buttons (58) ends earlier and keeps its row.
        {"medium maximised on 800 by width",
         4,
         219,
         800,
         true,
         {5, 11, 17, 23, 29, 35, 41, 47, 53, 65, 71, 77}},
        // A row wants five more buttons of 43 after a separator: 207 + 215 < 430 keeps the row.
        {"medium in a window", 4, 430, 1280, false, {11, 23, 35, 47, 58, 65, 77}},
        {"medium in a wide window", 4, 5000, 1280, false, {}},
    };
    for (const WrapCase &c : cases) {
        SCOPED_TRACE(c._name);
        OptionRegistry.Clear();
        std::unique_ptr<XCToolBar> bar = Make(c._type, -1);
        // The screen is passed in, so the result doesn't depend on the display. In the 430-pixel
        // window the separator at 5 ends at 207 and keeps its row, while the one at 11 ends at
        // 414, and 414 + 215 passes 430, so the row breaks there.
        WrapToolBarRows(*bar, c._type, -1, c._width, {c._screen_width, c._maximised});
        EXPECT_EQ(Wrapped(*bar), c._wrapped);
        const int button_height = bar->ButtonSize().height();
        // The first row counts its button height plus 10, and each break adds one more button
        // height: medium with three breaks gives 37 + 10 + 3 x 37 = 158.
        EXPECT_EQ(_toolbar_height,
                  button_height + 10 + static_cast<int>(c._wrapped.size()) * button_height);
        EXPECT_EQ(bar->SeparatorWidth(5), c._type == 3 ? 1 : 2);
    }
}

TEST_F(ToolBar, WithoutAnActiveWindowTheScreenCountsAsMaximised)
{
    // No window has been shown here, so there is no active one to ask; the maximised state is
    // assumed and the assumption is logged.
    const ToolBarScreen screen = CurrentToolBarScreen();
    EXPECT_TRUE(screen._maximised);
    EXPECT_GT(screen._screen_width, 0);
    EXPECT_NE(ErrorLog().find("unable to get active window, by default assuming window "
                              "placement SW_SHOWMAXIMIZED"),
              std::string::npos);
}

TEST_F(ToolBar, ButtonsOfCommandsNoLayerHandlesAreGreyed)
{
    std::unique_ptr<XCToolBar> bar = Make(4, -1);
    // Four situations are set up: 1627 has a handler and a check mark, 103 has a handler but its
    // update refuses it, 910 has a handler and no update, and 301 has nothing. Only 1627 and 910
    // may come out enabled.
    CommandChain chain;
    bool fire_mode = true;
    chain.AddLayer("ApplWindow")
        .OnCommand(1627, [] {})
        .OnUpdate(1627, [&](CommandUi &update) { update.SetCheck(fire_mode); })
        .OnCommand(103, [] {})
        .OnUpdate(103, [](CommandUi &update) { update.Enable(false); })
        .OnCommand(910, [] {});
    UpdateToolBarButtons(*bar, chain);
    const int mode = bar->CommandToIndex(1627);
    EXPECT_TRUE(bar->IsButtonEnabled(mode));
    EXPECT_TRUE(bar->IsChecked(mode));
    EXPECT_FALSE(bar->IsButtonEnabled(bar->CommandToIndex(103)));
    EXPECT_TRUE(bar->IsButtonEnabled(bar->CommandToIndex(910)));
    EXPECT_FALSE(bar->IsButtonEnabled(bar->CommandToIndex(301)));
    // The update handler captured fire_mode by reference, so the next update of the same bar sees
    // the change and must take the check mark off again.
    fire_mode = false;
    UpdateToolBarButtons(*bar, chain);
    EXPECT_FALSE(bar->IsChecked(mode));
}

TEST_F(ToolBar, NextFollowsTurnOrPhasePlayInTheMenuAndOnTheToolbar)
{
    // Two bars are needed because the Next command sits at index 0 in the static bar and at 32 in
    // the category bar, and starts as 201 in the first and 202 in the second.
    std::unique_ptr<XCToolBar> static_all = Make(4, -1);
    OptionRegistry.Clear();
    std::unique_ptr<XCToolBar> category = Make(4, 0);
    CommandChain chain;
    std::vector<int> ran;
    // Each handler records its own number, so triggering the menu item shows which command it
    // really runs, beyond what its text says.
    chain.AddLayer("PhaseMenu")
        .OnCommand(NextPhaseCommand, [&] { ran.push_back(201); })
        .OnCommand(NextTurnCommand, [&] { ran.push_back(202); });
    QMenuBar menu;
    BuildMenuBar(menu, MainMenu(), chain);
    // Checked before the command is swapped, so that losing the state would show when 201 becomes
    // 202.
    static_all->SetChecked(0, true);

    // Turn play: the static toolbar's 201 becomes 202, keeping its place and state.
    SetNextMenuText(&menu, static_all.get(), 0x6fffcd4);
    EXPECT_EQ(MenuBarItem(menu, 1)->text(), "Turn");
    ASSERT_NE(FindMenuCommand(menu, 202), nullptr);
    EXPECT_EQ(static_all->CommandId(0), 202u);
    EXPECT_TRUE(static_all->IsChecked(0));
    EXPECT_EQ(ButtonPicture(*static_all, 0), (ProbeHit{"Resources/Bitmap12.bmp", 0}));

    // Phase play: the menu's 202 becomes 201 named "Next"; the category toolbar follows.
    SetNextMenuText(&menu, category.get(), 0x6fffcd4 | 0x100);
    EXPECT_EQ(MenuBarItem(menu, 1)->text(), "Phase");
    EXPECT_EQ(FindMenuCommand(menu, 202), nullptr);
    QAction *next = FindMenuCommand(menu, 201);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->text(), "Next");
    EXPECT_EQ(category->CommandId(32), 201u);
    // The item must run 201 after its change of id; a handler still bound to 202 would record 202.
    next->trigger();
    EXPECT_EQ(ran, (std::vector<int>{201}));
    EXPECT_EQ(category->ToolTipOf(32), QStringLiteral("Next Phase (Ctrl+N)"));

    // Back to turn play.
    SetNextMenuText(&menu, category.get(), 0);
    // Passing 0 has bit 0x100 clear, as 0x6fffcd4 does, so the menu and the same category bar
    // return from 201 to 202.
    EXPECT_EQ(MenuBarItem(menu, 1)->text(), "Turn");
    EXPECT_EQ(CommandId(FindMenuCommand(menu, 202)), 202);
    EXPECT_EQ(category->CommandId(32), 202u);
}

} // namespace
