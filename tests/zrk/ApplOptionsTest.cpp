/*
 * Checks how the program's settings travel from the stored profile through the option registry to
 * the engine and the program's own variables, and back on saving. A typical test writes raw
 * profile integers first, then calls Initialize, which reads them, so the writes must come before
 * it. It then changes settings by key and compares the registry, the margins, delays and engine
 * rules, the error log or the saved profile. Handlers are passed to Initialize as a callback,
 * because they must be in place when the settings get their first notification.
 */
#include "zrk/ApplOptions.h"

#include "common/vulm/lib/Window.h"
#include "tests/zrk/ZrkKit.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Gives these tests their own suite name while they use the members FrameTest provides.
class Settings : public FrameTest
{};

TEST_F(Settings, TheTableHoldsEachKeyOnceAndTheFrameCreatesEveryOne)
{
    // A second insert of the same key returns false, so a duplicate fails and is named. The two
    // lists are compared as sets because their orders differ: the table starts with "prompt", the
    // creation order with "backupsaves".
    std::set<std::string> keys;
    for (const OptionDefaultEntry &entry : OptionDefaults)
        EXPECT_TRUE(keys.insert(entry._key).second) << entry._key;
    EXPECT_EQ(keys.size(), 43u);
    const std::set<std::string> created(OptionCreationOrder.begin(), OptionCreationOrder.end());
    EXPECT_EQ(created, keys);
    EXPECT_EQ(std::string(OptionDefaults.front()._key), "prompt");
    EXPECT_EQ(std::string(OptionDefaults.back()._key), "rules");
    EXPECT_EQ(std::string(OptionCreationOrder.front()), "backupsaves");
    // The defaults rules already hold the required ones.
    EXPECT_EQ(OptionDefault("rules") & RequiredRules, RequiredRules);
    // Entry i pairs bit 1 << i with text 1701 + i at both places checked: entry 27 has 1 << 27 =
    // 0x8000000 and 1701 + 27 = 1728.
    EXPECT_EQ(RuleTextIds[0]._bit, 0x1);
    EXPECT_EQ(RuleTextIds[0]._text_id, 1701);
    EXPECT_EQ(RuleTextIds[27]._bit, 0x8000000);
    EXPECT_EQ(RuleTextIds[27]._text_id, 1728);
}

TEST_F(Settings, AnEmptyProfileGivesEveryDefaultAndTheEngineTheDefaultRules)
{
    // Cleared first, so the rules found in the engine below can only have been put there by
    // Initialize.
    _engine._options = 0;
    Initialize();
    ASSERT_EQ(OptionRegistry.Count(), 43);
    for (const OptionDefaultEntry &entry : OptionDefaults) {
        SCOPED_TRACE(entry._key);
        const SerializedOptionBase *option = OptionRegistry.Find(entry._key);
        ASSERT_NE(option, nullptr);
        EXPECT_EQ(option->Value(), entry._default);
        EXPECT_EQ(option->Default(), entry._default);
    }
    EXPECT_EQ(_engine._options, 0x6fffcd4);
    // The registry holds each setting with its table type.
    EXPECT_NE(FindOption<ToolBarTypeValue>("toolbartype"), nullptr);
    EXPECT_NE(FindOption<unsigned>("delay"), nullptr);
    EXPECT_NE(FindOption<ZoomLevel>("initial"), nullptr);
    EXPECT_NE(FindOption<HexInfoPosition>("info"), nullptr);
    // FindOption gives null both for a key of another type and for an unknown key, so a caller
    // can't tell the two apart from the pointer alone.
    EXPECT_EQ(FindOption<bool>("delay"), nullptr);
    EXPECT_EQ(FindOption<bool>("nosuchkey"), nullptr);
}

TEST_F(Settings, RulesOfNoneReachTheEngineAndTheProfileWithTheRequiredOnes)
{
    // With no rule chosen, what remains is exactly RequiredRules: 0x3c8000, which is bit 15 and
    // bits 18 to 21. The same number must show in the engine, in the setting and, after saving, in
    // the profile.
    WriteOption("rules", 0);
    Initialize();
    EXPECT_EQ(_engine._options, 0x3c8000);
    EXPECT_EQ(OptionValue("rules"), 0x3c8000);
    SaveOptions(-1, ZoomLevel::ZoomOut3D);
    EXPECT_EQ(SavedOption("rules"), 0x3c8000);
}

TEST_F(Settings, ATestRunLeavesTheProfilesRulesAsThePlayerLeftThem)
{
    // The profile's rules lack bit 15, which every battle plays with.
    constexpr int Profile = 117406932;
    // Profile is the default 0x6fffcd4 (117439700) less bit 15 (32768). The engine gets the bit
    // back in both runs, but only the player's run saves it. The profile value is written anew in
    // each pass because the first pass has saved 117439700 over it.
    for (const bool test_run : {false, true}) {
        SCOPED_TRACE(test_run ? "test run" : "player's run");
        WriteOption("rules", Profile);
        _test_mode = test_run;
        Initialize();
        EXPECT_EQ(_engine._options, Profile | RequiredRules);
        SaveOptions(-1, ZoomLevel::Normal2D);
        // Switched off once the save is done, since SaveOptions depends on the flag and it should
        // not stay on after this case.
        _test_mode = false;
        EXPECT_EQ(SavedOption("rules"), test_run ? Profile : Profile | RequiredRules);
    }
}

TEST_F(Settings, ProgramValuesFollowTheirSettingsFromTheStart)
{
    WriteOption("backupsaves", 0);
    WriteOption("scrollingtype", 2);
    WriteOption("toolbartype", 5);
    WriteOption("toolbarcategory", -1);
    WriteOption("onmap", 0);
    WriteOption("delay", 512);
    WriteOption("delayisai", 256);
    WriteOption("delayinreplay", 2048);
    WriteOption("confirmspeeds", 1);
    WriteOption("info", 2);
    Initialize();
    EXPECT_FALSE(_backup_saves);
    EXPECT_EQ(_scrolling_type, 2);
    EXPECT_EQ(_toolbar_type, 5);
    EXPECT_EQ(_toolbar_category, -1);
    EXPECT_FALSE(_engine._on_map_results);
    EXPECT_EQ(Global_Delay, 512);
    EXPECT_EQ(Global_IsAI, 256);
    EXPECT_EQ(Global_Delay_In_Replay, 2048);
    EXPECT_TRUE(_confirm_speed_changes);
    // Position 2 is the top, so the panel takes 125 there and nothing on the other three sides.
    // The upper scrolling edge lies below both toolbar and panel, hence the sum.
    EXPECT_EQ(_panel_top_margin, 125);
    EXPECT_EQ(_panel_left_margin + _panel_right_margin + _panel_bottom_margin, 0);
    EXPECT_EQ(_edge_top_margin, _toolbar_height + 125);
    EXPECT_EQ(_edge_left_margin, 0);
}

// One panel side with the four margins it must give; only the margin on the panel's own side is
// non-zero, 188 at the left or right and 125 at the top or bottom.
struct PanelCase
{
    HexInfoPosition _position;
    int _left;
    int _right;
    int _top;
    int _bottom;
};

TEST_F(Settings, ThePanelSideGivesItsMarginAndTheEdgeScrollingsOwn)
{
    Initialize();
    // A fixed height makes the edge sums plain: with the panel on top, 47 + 125 = 172. The setting
    // starts at Left, its default, so the first case sets the value it already has and must still
    // end with the right margins.
    _toolbar_height = 47;
    for (const PanelCase c : {PanelCase{HexInfoPosition::Left, 188, 0, 0, 0},
                              PanelCase{HexInfoPosition::Right, 0, 188, 0, 0},
                              PanelCase{HexInfoPosition::Top, 0, 0, 125, 0},
                              PanelCase{HexInfoPosition::Bottom, 0, 0, 0, 125}}) {
        SCOPED_TRACE(static_cast<int>(c._position));
        ASSERT_TRUE(SetOption("info", c._position));
        EXPECT_EQ(_panel_left_margin, c._left);
        EXPECT_EQ(_panel_right_margin, c._right);
        EXPECT_EQ(_panel_top_margin, c._top);
        EXPECT_EQ(_panel_bottom_margin, c._bottom);
        EXPECT_EQ(_edge_left_margin, c._left);
        EXPECT_EQ(_edge_top_margin, 47 + c._top);
        // A full-screen map hides the panel: only the toolbar is left above the view.
        _full_screen_map = true;
        // Setting the flag alone doesn't move the edges; they are recomputed by this call. The
        // flag is cleared afterwards so that the next side is measured with its panel showing.
        UpdateEdgeMargins();
        EXPECT_EQ(_edge_left_margin, 0);
        EXPECT_EQ(_edge_top_margin, 47);
        _full_screen_map = false;
    }
}

// A key, the integer written to the profile and the integer the setting must then hold. The
// refused values and the accepted ones below share this type; for a refused value, _used is the
// key's default.
struct BadValue
{
    const char *_key;
    int _read;
    int _used;
};

// One value per checked key that the profile may hold but the setting may not.
const std::vector<BadValue> BadValues = {
    {"scrollingtype", 3, 0},
    {"scrollingtype", -1, 0},
    {"toolbartype", 6, 4},
    {"toolbartype", -1, 4},
    {"toolbarcategory", 7, 0},
    {"toolbarcategory", -2, 0},
    {"cursorsize", 3, 1},
    {"hexhighlighttype", 2, 0},
    {"contourscolor", 4, 1},
    {"contourswidth", 0, 2},
    {"contourswidth", 4, 2},
    {"initial", 5, 3},
    {"initial", -1, 3},
    {"info", 4, 0},
    {"delay", 21845, 1024},
    {"delayisai", -1, 1024},
    {"delayinreplay", 65536, 1024},
    {"rules", 0x16fffcd4, 0x6fffcd4},
};

// Each bad value is replaced by the key's default, not by the nearest allowed one: "contourswidth"
// 4 gives 2, although 3 is allowed. For "rules", bit 28 in 0x16fffcd4 rejects the whole number
// instead of being masked off.
TEST_F(Settings, ProfileValuesOutOfRangeTakeTheDefaultAndAreLogged)
{
    for (const BadValue &bad : BadValues) {
        SCOPED_TRACE(std::string(bad._key) + " " + std::to_string(bad._read));
        StartWith(bad._key, bad._read);
        // "rules" also gains the required ones on its way to the engine.
        const int expected =
            std::string(bad._key) == "rules" ? bad._used | RequiredRules : bad._used;
        EXPECT_EQ(OptionValue(bad._key), expected);
        // The quotes are part of the search text, so an entry for "delayisai" can't pass for one
        // about "delay". A full match reads: "delay": profile value 21845.
        std::string line = std::string(1, '"');
        line += bad._key;
        line += "\": profile value " + std::to_string(bad._read);
        EXPECT_NE(ErrorLog().find(line), std::string::npos) << ErrorLog();
    }
}

// Holds the accepted side of the limits: "delay" 21844 stays while 21845 is refused above, and
// "toolbarcategory" takes -1 but not -2. Bools keep their raw integer, so "beep" 7 remains 7.
// Toolbar types 1 and 2 turn into 4 and 5.
TEST_F(Settings, ValuesInRangeAndAnyBoolAreKeptAndOldToolbarTypesReadAsNew)
{
    const std::vector<BadValue> kept = {
        {"toolbarcategory", 3, 3}, {"toolbarcategory", -1, -1},
        {"contourswidth", 3, 3},   {"delay", 21844, 21844},
        {"delay", 0, 0},           {"beep", 7, 7},
        {"onmap", -3, -3},         {"toolbartype", 1, 4},
        {"toolbartype", 2, 5},     {"rules", 0x8000000, 0x8000000 | RequiredRules},
    };
    for (const BadValue &c : kept) {
        SCOPED_TRACE(std::string(c._key) + " " + std::to_string(c._read));
        StartWith(c._key, c._read);
        EXPECT_EQ(OptionValue(c._key), c._used);
    }
    // Translating an old toolbar type or adding the required rules is not a refusal, so neither
    // may leave a "profile value" entry in the log.
    EXPECT_EQ(ErrorLog().find("profile value"), std::string::npos) << ErrorLog();
}

// On means any value other than 0, negative ones included. Toggling works on that meaning and not
// on the raw number: 7 becomes 0, then 1, so the 7 doesn't come back.
TEST_F(Settings, AnyNonZeroBoolIsOn)
{
    WriteOption("beep", 7);
    WriteOption("onmap", -3);
    Initialize();
    EXPECT_TRUE(IsOptionSet("beep"));
    EXPECT_TRUE(IsOptionSet("onmap"));
    EXPECT_TRUE(_engine._on_map_results);
    // A toggle makes it a plain 0, and back a plain 1.
    ASSERT_TRUE(ToggleOption("beep"));
    EXPECT_EQ(OptionValue("beep"), 0);
    ASSERT_TRUE(ToggleOption("beep"));
    EXPECT_EQ(OptionValue("beep"), 1);
}

// One handler call, with bools and enums both stored as int so that the same record serves
// settings of either type. The defaulted comparison lets whole call lists be checked at once.
struct Call
{
    int _previous;
    int _current;
    bool _first;
    bool operator==(const Call &) const = default;
};

TEST_F(Settings, EachHandlerRunsFirstOnceThenOnEveryChange)
{
    std::vector<Call> beep;
    std::vector<Call> info;
    std::vector<std::string> order;
    // The handlers keep references to the vectors above and go on filling them after Initialize
    // returns, when the settings are toggled, so those vectors must live as long as changes are
    // made.
    const auto add = [&](OptionHandlers &handlers) {
        handlers.Add<bool>("beep", [&](bool previous, bool current, bool first) {
            beep.push_back({previous, current, first});
            order.push_back("beep");
        });
        handlers.Add<HexInfoPosition>(
            "info", [&](HexInfoPosition previous, HexInfoPosition current, bool first) {
                info.push_back({static_cast<int>(previous), static_cast<int>(current), first});
                order.push_back("info");
                // The program's own handler of the key ran first: the margins are already set.
                EXPECT_EQ(_panel_right_margin, current == HexInfoPosition::Right ? 188 : 0);
            });
    };
    WriteOption("beep", 0);
    WriteOption("info", 1);
    Initialize(add);
    // The first call: previous is the default, current the profile's value.
    EXPECT_EQ(beep, (std::vector<Call>{{1, 0, true}}));
    EXPECT_EQ(info, (std::vector<Call>{{0, 1, true}}));
    EXPECT_EQ(order, (std::vector<std::string>{"beep", "info"})); // the creation order

    ASSERT_TRUE(ToggleOption("beep"));
    ASSERT_TRUE(ToggleOption("beep"));
    EXPECT_EQ(beep, (std::vector<Call>{{1, 0, true}, {0, 1, false}, {1, 0, false}}));
    ASSERT_TRUE(SetOption("info", HexInfoPosition::Bottom));
    // Right is 1 and Bottom is 3, so the change arrives as previous 1, current 3, and no longer as
    // a first call.
    EXPECT_EQ(info.back(), (Call{1, 3, false}));
}

// Changing a setting that has no handler still updates its value and its previous value, but
// doesn't mark it as notified. "backupsaves" is already notified after Initialize because the
// program has its own handler for it.
TEST_F(Settings, ASettingWithoutHandlerIsNeverNotified)
{
    Initialize();
    TypedOption<bool> *prompt = FindOption<bool>("prompt");
    ASSERT_NE(prompt, nullptr);
    EXPECT_FALSE(prompt->IsNotified());
    ASSERT_TRUE(prompt->Change(false));
    EXPECT_FALSE(prompt->IsNotified());
    EXPECT_TRUE(prompt->Previous());
    EXPECT_FALSE(IsOptionSet("prompt"));
    EXPECT_FALSE(FindOption<bool>("beep")->IsNotified());
    EXPECT_TRUE(FindOption<bool>("backupsaves")->IsNotified());
}

TEST_F(Settings, ARefusedChangeChangesNothing)
{
    Initialize();
    TypedOption<CursorSizeValue> *cursor = FindOption<CursorSizeValue>("cursorsize");
    ASSERT_NE(cursor, nullptr);
    int calls = 0;
    // Attached after Initialize, so it gets no first call and the count starts from 0. The
    // permission check captures allowed by reference and is asked at each change, which is why
    // flipping the variable is enough to let the second attempt through.
    cursor->SetOnChange([&](CursorSizeValue, CursorSizeValue, bool) { ++calls; });
    bool allowed = false;
    cursor->SetCanChange([&] { return allowed; });
    EXPECT_FALSE(SetOption("cursorsize", CursorSizeValue::Large));
    // A refusal leaves the value at the default 1 and runs no handler; SetOption reports it by
    // returning false.
    EXPECT_EQ(OptionValue("cursorsize"), 1);
    EXPECT_EQ(calls, 0);
    allowed = true;
    EXPECT_TRUE(SetOption("cursorsize", CursorSizeValue::Large));
    EXPECT_EQ(OptionValue("cursorsize"), 2);
    EXPECT_EQ(cursor->Previous(), CursorSizeValue::Standard);
    EXPECT_EQ(calls, 1);
    // A change asked of a key of another type, or of none, is refused and logged.
    EXPECT_FALSE(SetOption<bool>("cursorsize", true));
    EXPECT_FALSE(SetOption<bool>("nosuchkey", true));
    EXPECT_NE(ErrorLog().find("\"nosuchkey\""), std::string::npos);
}

// A repeated key keeps the count at 43 and the position at 0. The new setting reads the profile
// when registered, giving 0 despite its default of 1, and doesn't take over the old one's notified
// state. The pointer first is used only before the replacement; afterwards At(0) is asked again.
TEST_F(Settings, RegisteringAKeyAgainReplacesTheOlderSettingInItsPlace)
{
    Initialize();
    const SerializedOptionBase *first = &OptionRegistry.At(0);
    ASSERT_EQ(first->Name(), "backupsaves");
    WriteOption("backupsaves", 0);
    RegisterOption(std::make_unique<TypedOption<bool>>("backupsaves", 1));
    EXPECT_EQ(OptionRegistry.Count(), 43);
    EXPECT_EQ(OptionRegistry.At(0).Name(), "backupsaves");
    EXPECT_EQ(OptionRegistry.At(0).Value(), 0);
    EXPECT_FALSE(FindOption<bool>("backupsaves")->IsNotified());
}

TEST_F(Settings, ClearingTheSettingsGivesEveryHandlerItsDefault)
{
    std::vector<Call> toolbar;
    WriteOption("toolbartype", 3);
    WriteOption("info", 1);
    WriteOption("delay", 64);
    Initialize([&](OptionHandlers &handlers) {
        handlers.Add<ToolBarTypeValue>(
            "toolbartype", [&](ToolBarTypeValue previous, ToolBarTypeValue current, bool first) {
                toolbar.push_back({static_cast<int>(previous), static_cast<int>(current), first});
            });
    });
    // Large is 4, which is also the default, so the reset sets this key to the value it already
    // has. The last recorded call must still be 3 to 4; taking the current value as the previous
    // one would give 4 to 4.
    ASSERT_TRUE(SetOption("toolbartype", ToolBarTypeValue::Large));
    ResetOptionsToDefaults();
    for (const OptionDefaultEntry &entry : OptionDefaults)
        EXPECT_EQ(OptionValue(entry._key), entry._default) << entry._key;
    // The previous value stays the one before the last change.
    EXPECT_EQ(toolbar.back(), (Call{3, 4, false}));
    EXPECT_EQ(_toolbar_type, 4);
    EXPECT_EQ(_panel_left_margin, 188);
    EXPECT_EQ(Global_Delay, 1024);
}

TEST_F(Settings, SavingWritesEveryKeyWithTheDelaysAndSpeedConfirmationOfNow)
{
    Initialize();
    // These variables are changed directly, without going through their settings. SaveOptions must
    // bring the settings up to date as well as the profile, since the loop below expects both to
    // agree for each key.
    Global_Delay = 256;
    Global_IsAI = 4096;
    Global_Delay_In_Replay = 16;
    _confirm_speed_changes = true;
    ASSERT_TRUE(SetOption("cursorsize", CursorSizeValue::Small));
    SaveOptions(-1, ZoomLevel::Normal2D);
    for (const OptionDefaultEntry &entry : OptionDefaults)
        EXPECT_EQ(SavedOption(entry._key), OptionValue(entry._key)) << entry._key;
    EXPECT_EQ(SavedOption("delay"), 256);
    EXPECT_EQ(SavedOption("delayisai"), 4096);
    EXPECT_EQ(SavedOption("delayinreplay"), 16);
    EXPECT_EQ(SavedOption("confirmspeeds"), 1);
    EXPECT_EQ(SavedOption("cursorsize"), 0);
    // "last" off: the start view stays the setting's.
    EXPECT_EQ(SavedOption("initial"), 3);
}

// _command_line_view is -1 when no start view was given. _saved_initial is the integer expected
// under "initial" after saving.
struct LastViewCase
{
    const char *_name;
    bool _last;
    int _command_line_view;
    int _saved_initial;
};

// The view at closing, ZoomOut2D, is stored as 1 only with "last" on and no view given. With view
// 4 from the command line, neither 4 nor 1 is saved: "initial" keeps its default 3.
TEST_F(Settings, TheLastViewIsKeptOnlyWhenTheCommandLineGaveNone)
{
    for (const LastViewCase c :
         {LastViewCase{"last, no view given", true, -1, 1},
          LastViewCase{"last, view given", true, 4, 3}, LastViewCase{"not last", false, -1, 3}}) {
        SCOPED_TRACE(c._name);
        StartWith("last", c._last ? 1 : 0);
        SaveOptions(c._command_line_view, ZoomLevel::ZoomOut2D);
        EXPECT_EQ(SavedOption("initial"), c._saved_initial);
    }
}

// Add accepts a handler without comparing its type with the setting's, so Has is already true. The
// mismatch shows up when the handlers are installed: int doesn't match the bool "beep", so the
// handler is left out and logged, while the setting itself can still be toggled.
TEST_F(Settings, HandlersOfAnotherTypeAreNotInstalled)
{
    int calls = 0;
    Initialize([&](OptionHandlers &handlers) {
        handlers.Add<int>("beep", [&](int, int, bool) { ++calls; });
        EXPECT_TRUE(handlers.Has("beep"));
    });
    ASSERT_TRUE(ToggleOption("beep"));
    EXPECT_EQ(calls, 0);
    EXPECT_NE(ErrorLog().find("\"beep\" are for another type"), std::string::npos);
}

} // namespace
