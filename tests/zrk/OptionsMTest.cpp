/*
 * Checks the settings menu's command table, the check marks it shows and the dialog of optional
 * rules. The settings tests load the options through Initialize or StartWith, run a command with
 * RunSettingCommand and read the outcome back through OptionValue and SettingCheck. The dialog
 * tests hand a RuleDialog a mask of rule bits, let a hook act as the user while it runs modally,
 * then read the mask back with Rules. Bit n of the mask belongs to the box with control id 101 + n
 * and to the tip text 1701 + n; five bits have no box. Message boxes are counted through the text
 * gathered in _boxes.
 */
#include "zrk/OptionsM.h"

#include "common/platform/ControlId.h"
#include "common/vulm/lib/HlpPdfHelp.h"
#include "tests/zrk/ZrkKit.h"
#include "zrk/Resources.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Has the five boxless bits of BitsWithoutBox (together 0x3c8000) set already, so OK leaves this
// value as it is. Bits 0 and 1 are clear and bit 2 is set.
constexpr int DefaultRules = 0x6fffcd4;
// Bits 0 to 27 set, which is 23 boxes plus the five bits without one.
constexpr int AllRules = (1 << 28) - 1;
// The bits that have no box: always in force.
const std::set<int> BitsWithoutBox = {15, 18, 19, 20, 21};

// ---------------------------------------------------------------------------------------------
// The command table

using SettingsMenuTest = FrameTest;

// What each command leaves in its setting, run on the defaults.
struct CommandCase
{
    int _id;
    const char *_key;
    // The value OptionValue must give after the command has run once from the defaults. For a
    // toggle it is therefore the opposite of the default.
    int _after;
};
// Each row starts from fresh defaults, so the order of rows does not matter. The ids 1207 and
// 40002 belong to the command table but have no row here.
const CommandCase CommandCases[] = {
    {1101, "intro", 0},
    {1102, "prompt", 0},
    {1103, "beep", 0},
    {1104, "blink", 0},
    {1105, "smooth", 1},
    {1107, "scrollingtype", 0},
    {1108, "scrollingtype", 1},
    {1109, "scrollingtype", 2},
    {1110, "wheel", 0},
    {1111, "sound", 0},
    {1112, "music", 0},
    {1113, "outlines", 0},
    {1114, "handdrawn3Dmap", 1},
    {1115, "hexhighlighttype", 0},
    {1116, "hexhighlighttype", 1},
    {1117, "contourscolor", 0},
    {1118, "contourscolor", 1},
    {1119, "contourscolor", 2},
    {1120, "contourscolor", 3},
    {1121, "contourswidth", 1},
    {1122, "contourswidth", 2},
    {1123, "contourswidth", 3},
    {1124, "save", 0},
    {1125, "toolbarcategory", -1},
    {1126, "toolbarcategory", 0},
    {1127, "toolbarcategory", 1},
    {1128, "toolbarcategory", 2},
    {1129, "toolbarcategory", 4},
    {1130, "toolbarcategory", 5},
    {1131, "toolbarcategory", 6},
    {1132, "toolbartype", 0},
    {1133, "toolbartype", 3},
    {1134, "toolbartype", 4},
    {1135, "toolbartype", 5},
    {1136, "cursorsize", 0},
    {1137, "cursorsize", 1},
    {1138, "cursorsize", 2},
    {1139, "unitsymbols", 1},
    {1140, "highlight", 1},
    {1141, "encrypt", 1},
    {1142, "altscroll", 1},
    {1143, "altlabels", 0},
    {1144, "ask", 1},
    {1145, "onmap", 0},
    {1146, "unitboxescolor", 1},
    {1147, "unitboxescolor", 0},
    {1201, "last", 1},
    {1202, "initial", 0},
    {1203, "initial", 1},
    {1204, "initial", 2},
    {1205, "initial", 3},
    {1206, "initial", 4},
    {1301, "info", 0},
    {1302, "info", 1},
    {1303, "info", 2},
    {1304, "info", 3},
};

TEST_F(SettingsMenuTest, EachCommandSetsItsSettingAndMarksItself)
{
    for (const CommandCase &c : CommandCases) {
        SCOPED_TRACE(c._id);
        // Without a fresh registry the value left by one row would be the start of the next, and a
        // toggle's expected value would depend on the rows before it.
        OptionRegistry.Clear();
        Initialize();
        const SettingCommand *command = FindSettingCommand(c._id);
        // A missing id must stop the test here, because the pointer is dereferenced just below.
        ASSERT_NE(command, nullptr);
        EXPECT_STREQ(command->_key, c._key);
        ASSERT_TRUE(RunSettingCommand(*command));
        EXPECT_EQ(OptionValue(c._key), c._after);
        // A toggle shows the value it left; every other item ("None" too) is marked once chosen.
        const bool toggle = command->_kind == SettingCommandKind::Toggle;
        // A choice is marked even when its value is 0: 1107 sets "scrollingtype" to 0 and is
        // marked, while the toggle 1101 leaves "intro" at 0 and is not.
        EXPECT_EQ(SettingCheck(c._id), toggle ? c._after != 0 : true);
        // The items beside it that set the same setting to another value are not marked.
        for (const SettingCommand &other : SettingCommands()) {
            // The null test has to come before the next line, which builds a string for the
            // comparison; commands without a setting have a null key.
            if (other._id == c._id || other._key == nullptr) continue;
            if (std::string(other._key) != c._key || other._value == command->_value) continue;
            // The toolbar's "None" has a kind of its own and is left out of this comparison;
            // NoneTwiceRestoresThePreviousToolbar checks its mark.
            if (other._kind == SettingCommandKind::ToolBarNone) continue;
            SCOPED_TRACE(other._id);
            // After 1108, for example, 1107 and 1109 must both give false. An empty answer would
            // fail as well, since an empty optional does not equal false.
            EXPECT_EQ(SettingCheck(other._id), false);
        }
    }
}

TEST_F(SettingsMenuTest, EveryIdOfTheMenuIsInTheTableOnce)
{
    // Built in the order of the table: 46 ids from 1101 to 1147 without 1106, then 7, then 4, then
    // 40002, 58 in all.
    std::vector<int> expected;
    for (int id = 1101; id <= 1147; ++id)
        if (id != 1106) expected.push_back(id);
    for (int id = 1201; id <= 1207; ++id)
        expected.push_back(id);
    for (int id = 1301; id <= 1304; ++id)
        expected.push_back(id);
    expected.push_back(40002);
    std::vector<int> ids;
    for (const SettingCommand &command : SettingCommands())
        ids.push_back(command._id);
    // The vectors are compared element by element, so a gap, a duplicate or a change of order in
    // the table fails here.
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(FindSettingCommand(1106), nullptr);
    // 1625 has no command in this table, yet SettingCheck does answer for it, as
    // CheckMarksFollowTheSettings shows.
    EXPECT_EQ(FindSettingCommand(1625), nullptr);
    // Every setting a command names is one of the table of settings.
    for (const SettingCommand &command : SettingCommands())
        if (command._key != nullptr) {
            EXPECT_NE(FindOptionDefault(command._key), nullptr);
        }
}

TEST_F(SettingsMenuTest, TheSettingsMenuHoldsEveryCommandUnderItsText)
{
    // The Settings menu runs from its own entry at depth 0 to the next one.
    std::vector<MenuEntry> settings;
    bool inside = false;
    for (const MenuEntry &entry : MainMenu()) {
        // Only an entry at depth 0 opens or closes the collection, so items of nested submenus are
        // gathered too. The null test protects the string built from the entry's text.
        if (entry._depth == 0)
            inside = entry._text != nullptr && std::string(entry._text) == "Settings";
        else if (inside)
            settings.push_back(entry);
    }
    for (const SettingCommand &command : SettingCommands()) {
        SCOPED_TRACE(command._id);
        const auto found = std::find_if(settings.begin(), settings.end(),
                                        [&](const MenuEntry &e) { return e._id == command._id; });
        ASSERT_NE(found, settings.end());
        // A menu text may carry its shortcut after a tab; only the part before the tab is compared
        // with the command's text.
        EXPECT_EQ(QString(found->_text).section('\t', 0, 0), command._text);
        // find_if stops at the first match, so a second entry with the same id would go unnoticed
        // without this count.
        EXPECT_EQ(std::count_if(settings.begin(), settings.end(),
                                [&](const MenuEntry &e) { return e._id == command._id; }),
                  1);
    }
    // The key of "Hex Outlines" is shown beside it and is in the program's accelerators.
    const auto outlines = std::find_if(settings.begin(), settings.end(),
                                       [](const MenuEntry &e) { return e._id == 1113; });
    EXPECT_EQ(QString(outlines->_text).section('\t', 1), "H");
    const auto key = std::find_if(ProgramAccel().begin(), ProgramAccel().end(),
                                  [](const AccelEntry &e) { return e._id == 1113; });
    ASSERT_NE(key, ProgramAccel().end());
    EXPECT_EQ(key->_keys, QKeyCombination(Qt::Key_H));
    EXPECT_TRUE(IsMapFocusKey(key->_keys));
}

TEST_F(SettingsMenuTest, TheDialogCommandsChangeNoSetting)
{
    Initialize();
    for (int id : {OptionsRuleCommand, ClearSettingsCommand}) {
        const SettingCommand *command = FindSettingCommand(id);
        ASSERT_NE(command, nullptr);
        // False tells the caller that the command set nothing. The empty check mark below means
        // "not a markable item", which differs from false, "not marked".
        EXPECT_FALSE(RunSettingCommand(*command));
        EXPECT_EQ(SettingCheck(id), std::nullopt);
    }
}

// The check marks of settings set from the profile.
struct CheckCase
{
    const char *_key;
    int _value;
    // The id that must be marked once _key holds _value.
    int _marked;
    // Ids that must answer false, not empty; the list is left empty where the setting has a single
    // item.
    std::vector<int> _unmarked;
};

TEST_F(SettingsMenuTest, CheckMarksFollowTheSettings)
{
    const CheckCase cases[] = {
        {"scrollingtype", 1, 1108, {1107, 1109}},
        {"scrollingtype", 0, 1107, {1108, 1109}},
        {"unitboxescolor", 0, 1147, {1146}},
        {"info", 0, 1301, {1302, 1303, 1304}},
        {"info", 3, 1304, {1301, 1302, 1303}},
        {"toolbartype", 0, 1132, {1133, 1134, 1135}},
        {"toolbartype", 3, 1133, {1132, 1134, 1135}},
        {"contourswidth", 3, 1123, {1121, 1122}},
        {"toolbarcategory", -1, 1125, {1126, 1127, 1128, 1129, 1130, 1131}},
        {"cursorsize", 2, 1138, {1136, 1137}},
        {"hexhighlighttype", 1, 1116, {1115}},
        {"confirmspeeds", 1, 1625, {}},
        {"handdrawn3Dmap", 1, 1114, {}},
        // "last" off: the initial view is marked; on: only "Last View".
        {"initial", 2, 1204, {1201, 1202, 1203, 1205, 1206}},
        {"last", 1, 1201, {1202, 1203, 1204, 1205, 1206}},
    };
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(std::string(c._key) + " " + std::to_string(c._value));
        // Loads the settings anew with this one value, so the marks are tested without running a
        // command. "initial" at 2 marks 1204, but "last" at 1 takes the mark from all the initial
        // views.
        StartWith(c._key, c._value);
        EXPECT_EQ(SettingCheck(c._marked), true);
        for (int id : c._unmarked)
            EXPECT_EQ(SettingCheck(id), false) << id;
    }
    StartWith("confirmspeeds", 0);
    // Switched off, this item still answers false, unlike the ids below, which give no answer at
    // all.
    EXPECT_EQ(SettingCheck(1625), false);
    // Ids of the range that this menu does not mark are left as they are.
    for (int id : {1106, 1148, 1208, 1609, 1624})
        EXPECT_EQ(SettingCheck(id), std::nullopt) << id;
}

TEST_F(SettingsMenuTest, NoneTwiceRestoresThePreviousToolbar)
{
    StartWith("toolbartype", 5);
    const SettingCommand &none = *FindSettingCommand(1132);
    // "None" works both as a choice and as a switch. The first run goes from 5 to 0 and keeps the
    // 5; the second run, starting at 0, brings the 5 back.
    ASSERT_TRUE(RunSettingCommand(none));
    EXPECT_EQ(OptionValue("toolbartype"), 0);
    EXPECT_EQ(SettingCheck(1132), true);
    ASSERT_TRUE(RunSettingCommand(none));
    EXPECT_EQ(OptionValue("toolbartype"), 5);
    EXPECT_EQ(SettingCheck(1132), false);
    EXPECT_EQ(SettingCheck(1135), true);

    // Never shown: "None" brings the medium toolbar.
    _remembered_toolbar_type = 4;
    // The remembered type is set by hand just before, because the first half of the test worked
    // with 5. With the toolbar at 0, "None" then has to bring back the 4.
    StartWith("toolbartype", 0);
    ASSERT_TRUE(RunSettingCommand(none));
    EXPECT_EQ(OptionValue("toolbartype"), 4);
}

TEST_F(SettingsMenuTest, AnInitialViewAfterLastViewTurnsLastViewOff)
{
    Initialize();
    ASSERT_TRUE(RunSettingCommand(*FindSettingCommand(1201)));
    EXPECT_EQ(OptionValue("last"), 1);
    // While "last" is on, no initial view shows a mark, even the one whose value "initial" holds.
    EXPECT_EQ(SettingCheck(1204), false);
    // One command changes two settings here: "initial" becomes 2 and "last" goes back to 0.
    // Without the second change the chosen view would stay unmarked.
    ASSERT_TRUE(RunSettingCommand(*FindSettingCommand(1204)));
    EXPECT_EQ(OptionValue("last"), 0);
    EXPECT_EQ(OptionValue("initial"), 2);
    EXPECT_EQ(SettingCheck(1201), false);
    EXPECT_EQ(SettingCheck(1204), true);
}

TEST_F(SettingsMenuTest, EveryChangeRunsTheSettingsHandler)
{
    std::vector<int> seen;
    Initialize([&seen](OptionHandlers &handlers) {
        // Calls with the first flag set are dropped, so the list holds just the changes made by
        // the commands below.
        handlers.Add<int>("contourscolor", [&seen](int, int now, bool first) {
            if (!first) seen.push_back(now);
        });
        handlers.Add<ZoomLevel>("initial", [&seen](ZoomLevel, ZoomLevel now, bool first) {
            // The offset of 100 tells this handler's entries from the other's: 1119 gives 2 and
            // 1206 gives 100 + 4 = 104, in the order the commands ran.
            if (!first) seen.push_back(100 + static_cast<int>(now));
        });
    });
    ASSERT_TRUE(RunSettingCommand(*FindSettingCommand(1119)));
    ASSERT_TRUE(RunSettingCommand(*FindSettingCommand(1206)));
    EXPECT_EQ(seen, (std::vector<int>{2, 104}));
}

TEST_F(SettingsMenuTest, SetOptionValueReachesEveryKindOfSetting)
{
    Initialize();
    for (const OptionDefaultEntry &entry : OptionDefaults) {
        SCOPED_TRACE(entry._key);
        // A value of its range other than the current one where the range has two.
        int value =
            entry._kind == OptionKind::Bool ? (OptionValue(entry._key) == 0 ? 1 : 0) : entry._min;
        // A setting already at its minimum is moved to its maximum, so the test sees a real
        // change: a range of 0 to 3 standing at 0 is set to 3. A range of one value keeps that
        // value.
        if (value == OptionValue(entry._key) && entry._max != entry._min) value = entry._max;
        EXPECT_TRUE(SetOptionValue(entry._key, value));
        EXPECT_EQ(OptionValue(entry._key), value);
    }
    // An unknown key is refused by the return value.
    EXPECT_FALSE(SetOptionValue("nosuchsetting", 1));
}

// ---------------------------------------------------------------------------------------------
// RuleDialog

class RuleDialogTest : public FrameTest
{
protected:
    // Runs the dialog with the hook as the user; its result.
    int Run(RuleDialog &dialog, const std::function<int(RuleDialog &)> &user)
    {
        // The hook is registered under the rule dialog's template name, which is what makes the
        // cast to RuleDialog valid. It refers to the caller's function, which lives until RunModal
        // has returned.
        SetDialogHook(RuleDialog::TemplateName,
                      [&user](QDialog &shown) { return user(static_cast<RuleDialog &>(shown)); });
        return RunModal(dialog);
    }

    // Rebuilds a mask from the boxes as they stand, independent of Rules. Bits without a box come
    // out as 0, so the result lacks 0x3c8000 even where the dialog's rules hold it.
    static int Checked(const RuleDialog &dialog)
    {
        int rules = 0;
        for (int bit = 0; bit < 28; ++bit)
            if (IsControlChecked(&dialog, 101 + bit)) rules |= 1 << bit;
        return rules;
    }

    // Counts messages by their line ends, one being added to _boxes after each message; a message
    // with a line break of its own would count twice.
    int Boxes() const { return static_cast<int>(std::count(_boxes.begin(), _boxes.end(), '\n')); }
};

TEST_F(RuleDialogTest, TheBoxesShowTheRuleBits)
{
    // The values cover nothing, the defaults, everything, the two end bits 0 and 27 together, and
    // the single bit 13, whose box is 114.
    for (int rules : {0, DefaultRules, AllRules, 0x1 | 0x8000000, 0x2000}) {
        SCOPED_TRACE(rules);
        RuleDialog dialog("RuleDialog", nullptr, rules, false);
        EXPECT_EQ(dialog.windowTitle(), "Optional Rules Dialog");
        EXPECT_EQ(dialog.objectName(), "RuleDialog");
        // The mask is handed back unchanged while the dialog is open: 0 stays 0. The required bits
        // are added only by OK.
        EXPECT_EQ(dialog.Rules(), rules);
        for (int bit = 0; bit < 28; ++bit) {
            SCOPED_TRACE(bit);
            QWidget *control = FindControl(&dialog, 101 + bit);
            if (BitsWithoutBox.count(bit) != 0) {
                EXPECT_EQ(control, nullptr);
                EXPECT_EQ(dialog.Box(bit), nullptr);
                continue;
            }
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control, dialog.Box(bit));
            EXPECT_EQ(IsControlChecked(&dialog, 101 + bit), (rules & (1 << bit)) != 0);
        }
    }
    RuleDialog dialog("RuleDialog", nullptr, 0, false);
    EXPECT_EQ(ControlText(&dialog, 101), "Optional Fire Results");
    // The ids beside the gaps are the telling ones: 116 and 119 to 122 do not exist, so captions
    // assigned by counting boxes instead of bits would be shifted from 117 on.
    EXPECT_EQ(ControlText(&dialog, 115), "Density Fire Modifier");
    EXPECT_EQ(ControlText(&dialog, 117), "Night Movement Fatigue");
    EXPECT_EQ(ControlText(&dialog, 123), "Optional Melee Resolution");
    EXPECT_EQ(ControlText(&dialog, 128), "Limited Artillery Unlimber");
    EXPECT_EQ(ControlText(&dialog, 1), "OK");
    // Id 2 is the standard Windows id of Cancel, but this dialog puts "Default" on it. Escape and
    // the close box must therefore not be handled as a click on id 2.
    EXPECT_EQ(ControlText(&dialog, 2), "Default");
    EXPECT_EQ(ControlText(&dialog, 9), "Help");
}

TEST_F(RuleDialogTest, DefaultGivesTheTablesDefaultNotTheProfiles)
{
    StartWith("rules", 0);
    // The profile says 0, yet the setting reads back with the five required bits in force.
    ASSERT_EQ(OptionValue("rules"), 0x3c8000);
    RuleDialog dialog("RuleDialog", nullptr, OptionValue("rules"), false);
    const int result = Run(dialog, [](RuleDialog &shown) {
        EXPECT_TRUE(ClickControl(&shown, 2));
        return IDOK;
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // The dialog was opened with 0x3c8000, so this mask can only come from the table of defaults.
    EXPECT_EQ(dialog.Rules(), DefaultRules);
    EXPECT_EQ(Boxes(), 0);
}

TEST_F(RuleDialogTest, AfterOkTheResultHoldsTheRequiredRules)
{
    // Each start, then the user's change: none, all boxes off, all on, one flipped.
    struct Case
    {
        int _rules;
        int _set; // -1 leave the boxes, 0 all off, 1 all on, 2 flip bit 0
        int _expected;
    };
    // All boxes off leaves 0x3c8000, all on gives 0xfffffff, and flipping bit 0 of 0x3c8000 gives
    // 0x3c8001. The last row keeps the end bits 0 and 27 beside the required ones.
    const Case cases[] = {
        {0, -1, 0x3c8000},           {DefaultRules, -1, DefaultRules},
        {DefaultRules, 0, 0x3c8000}, {0, 1, AllRules},
        {0x3c8000, 2, 0x3c8001},     {0x1 | 0x8000000, -1, 0x1 | 0x8000000 | 0x3c8000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c._rules);
        RuleDialog dialog("RuleDialog", nullptr, c._rules, false);
        const int result = Run(dialog, [&c](RuleDialog &shown) {
            for (int bit = 0; bit < 28; ++bit) {
                // The result is dropped on purpose, as the loop also passes the five ids that have
                // no control.
                if (c._set == 0 || c._set == 1) (void)SetControlCheck(&shown, 101 + bit, c._set);
                if (c._set == 2 && bit == 0) {
                    // A real click, unlike the direct setting above, goes through the box's own
                    // click handling.
                    EXPECT_TRUE(ClickControl(&shown, 101));
                }
            }
            return IDOK;
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(dialog.Rules(), c._expected);
    }
}

TEST_F(RuleDialogTest, ReadOnlyClicksAndSpaceChangeNothingAndSayWhy)
{
    RuleDialog dialog("RuleDialog", nullptr, DefaultRules, true);
    int shown_boxes = 0;
    const int result = Run(dialog, [this, &shown_boxes](RuleDialog &shown) {
        for (int bit = 0; bit < 28; ++bit) {
            if (shown.Box(bit) == nullptr) continue;
            const bool before = IsControlChecked(&shown, 101 + bit);
            // The box still accepts the click in a read-only dialog, which is how the player gets
            // the explanation; its state must be the same afterwards.
            EXPECT_TRUE(ClickControl(&shown, 101 + bit));
            EXPECT_EQ(IsControlChecked(&shown, 101 + bit), before) << bit;
            ++shown_boxes;
        }
        EXPECT_EQ(Boxes(), shown_boxes);
        // The keyboard's way: Space on the focused box.
        shown.Box(0)->setFocus();
        QTest::keyClick(shown.Box(0), Qt::Key_Space);
        // Bit 0 is clear in DefaultRules, so a key press that got through would leave this box
        // checked.
        EXPECT_FALSE(shown.Box(0)->isChecked());
        EXPECT_EQ(Boxes(), shown_boxes + 1);
        // "Default" refuses too and leaves the boxes.
        EXPECT_TRUE(ClickControl(&shown, 2));
        EXPECT_EQ(Boxes(), shown_boxes + 2);
        // The five boxless bits are masked out because Checked cannot see them: 0x6fffcd4 becomes
        // 0x6c37cd4.
        EXPECT_EQ(Checked(shown), DefaultRules & ~0x3c8000);
        return IDOK;
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // 28 bits less the five without a box. It also proves that the loop did not skip everything,
    // which would have let the checks inside pass.
    EXPECT_EQ(shown_boxes, 23);
    EXPECT_EQ(dialog.Rules(), DefaultRules);
    EXPECT_NE(_boxes.find("Optional rules can only be changed at the beginning of a scenario"),
              std::string::npos);
}

TEST_F(RuleDialogTest, TheRefusalHasItsCaption)
{
    std::string caption;
    SetMessageBoxHook([&caption](const char *, const char *box_caption, int) {
        caption = box_caption;
        return IDOK;
    });
    RuleDialog dialog("RuleDialog", nullptr, 0, true);
    // Called directly, without showing the dialog; being read-only is enough to bring up the
    // refusal.
    dialog.OnDefault();
    EXPECT_EQ(caption, "Optional Rule Dialog");
}

TEST_F(RuleDialogTest, EscapeAndTheCloseBoxCancel)
{
    // Each way out, writable and read-only: the dialog closes as Cancel, the boxes are not reset
    // and no refusal is shown.
    for (bool read_only : {false, true}) {
        for (bool escape : {true, false}) {
            SCOPED_TRACE(std::to_string(read_only) + (escape ? " escape" : " close box"));
            // The text gathers over the four runs, so it is emptied for Boxes to count this run
            // alone.
            _boxes.clear();
            RuleDialog dialog("RuleDialog", nullptr, 0x3c8000, read_only);
            const int result = Run(dialog, [escape](RuleDialog &shown) {
                if (escape)
                    QTest::keyClick(&shown, Qt::Key_Escape);
                else
                    shown.close();
                // The hook's input has already closed the dialog, and the result comes from that,
                // not from this 0.
                return 0;
            });
            EXPECT_EQ(result, QDialog::Rejected);
            // The start value 0x3c8000 checks no box. Had the way out run "Default", a writable
            // dialog would now show the default boxes and a read-only one would have raised a
            // message.
            EXPECT_EQ(Checked(dialog), 0);
            EXPECT_EQ(Boxes(), 0);
        }
    }
}

TEST_F(RuleDialogTest, EnterClosesWithOk)
{
    RuleDialog dialog("RuleDialog", nullptr, 0, false);
    const int result = Run(dialog, [](RuleDialog &shown) {
        shown.Box(2)->setFocus();
        QTest::keyClick(shown.Box(2), Qt::Key_Space);
        // Return is pressed while a check box has the focus, so it must reach the dialog as OK and
        // not toggle the box. Space has set bit 2 before, giving 0x3c8004.
        QTest::keyClick(shown.Box(2), Qt::Key_Return);
        return 0;
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog.Rules(), 0x3c8000 | 0x4);
}

TEST_F(RuleDialogTest, EachBoxsTipIsItsRulesText)
{
    RuleDialog dialog("RuleDialog", nullptr, 0, false);
    for (int bit = 0; bit < 28; ++bit) {
        SCOPED_TRACE(bit);
        const QCheckBox *box = dialog.Box(bit);
        if (box == nullptr) continue;
        const QString text = LoadResourceString(1701 + bit);
        // An empty resource would make the comparisons below pass without proving anything.
        ASSERT_FALSE(text.isEmpty());
        EXPECT_EQ(dialog.TipText(box), text);
        // The box's caption starts its description.
        EXPECT_TRUE(text.startsWith(box->text())) << text.toStdString();
    }
    EXPECT_TRUE(dialog.TipText(FindControl(&dialog, 1)).isEmpty());
}

TEST_F(RuleDialogTest, TipsAreBrokenIntoLinesOfAtMostTheirWidth)
{
    const QFont font = QToolTip::font();
    const QFontMetrics metrics(font);
    for (int id = 1701; id <= 1728; ++id) {
        SCOPED_TRACE(id);
        const QString text = LoadResourceString(id);
        // Wrapping turns a space into a line break and adds nothing, so putting the spaces back
        // must restore the text exactly.
        const QString wrapped = RuleDialog::WrapTipText(text, font, RuleDialog::TipWidth);
        for (const QString &line : wrapped.split('\n'))
            EXPECT_LE(metrics.horizontalAdvance(line), RuleDialog::TipWidth) << line.toStdString();
        // Nothing lost: the same words in the same order.
        EXPECT_EQ(QString(wrapped).replace('\n', ' '), text);
    }
    // Narrow: every word on a line of its own, even one wider than the limit.
    EXPECT_EQ(RuleDialog::WrapTipText("Extreme Fog of War", font, 1), "Extreme\nFog\nof\nWar");
    // The limit is inclusive: at exactly the width of "Fog of" both words stay on one line and
    // only "War" moves down.
    const int two = metrics.horizontalAdvance("Fog of");
    EXPECT_EQ(RuleDialog::WrapTipText("Fog of War", font, two), "Fog of\nWar");
}

TEST_F(RuleDialogTest, TheTipShowsWhenTheMouseRests)
{
    RuleDialog dialog("RuleDialog", nullptr, 0, false);
    dialog.show();
    QCheckBox *box = dialog.Box(26);
    ASSERT_NE(box, nullptr);
    // This is the event Qt sends when the mouse rests on a widget. Sending it directly spares the
    // test the wait.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), box->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(box, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    // The visible tip is the wrapped text, so its line breaks become spaces again before it is
    // compared with text 1701 + 26.
    EXPECT_EQ(QString(QToolTip::text()).replace('\n', ' '), LoadResourceString(1727));
    // The tip belongs to the whole application, not to this dialog, and would otherwise stay up
    // for a later test.
    QToolTip::hideText();
}

TEST_F(RuleDialogTest, HelpOpensTheManual)
{
    std::filesystem::create_directories("Manuals");
    std::ofstream("Manuals/zrk.pdf") << "%PDF-1.4\n";
    std::vector<std::string> opened;
    SetDocumentOpenerHook([&opened](const std::string &path) { opened.push_back(path); });
    // Read-only on purpose: Help must still work and must not bring up the refusal, which the
    // count of message boxes at the end confirms.
    RuleDialog dialog("RuleDialog", nullptr, 0, true);
    EXPECT_TRUE(ClickControl(&dialog, 9));
    // The hook refers to the local list, so it is removed before that list goes out of scope.
    SetDocumentOpenerHook(nullptr);
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(std::filesystem::path(opened[0]).filename(), "zrk.pdf");
    EXPECT_EQ(Boxes(), 0);
}

} // namespace
