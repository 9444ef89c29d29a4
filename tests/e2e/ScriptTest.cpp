/*
 * Checks the script parser and the choice of rules by feeding short script texts in and reading
 * back the words, errors, rules and actions. Most tests parse one text and then ask a Script for
 * its answers in a fixed order, which matters because dialog rules, box rules and queued answers
 * are used up by asking. Tables of cases cover word splitting, event matching and single action
 * lines. ASSERT guards every list size or pointer that the following lines depend on, so a failure
 * stops that test instead of reading out of range.
 */
#include "tests/e2e/Script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One line and what splitting it must give; the words are compared only where ok is true.
struct SplitCase
{
    const char *line;
    std::vector<std::string> words;
    bool ok;
};

// Covers tabs and blanks around words, an empty quoted word that must survive as a word, and '#'
// both as a comment and inside quotes.
TEST(E2EScript, SplitsWordsQuotesAndComments)
{
    const SplitCase cases[] = {
        {"dialog ChooseDialog ok", {"dialog", "ChooseDialog", "ok"}, true},
        {"  box \"Ready for Union\"\tyes ", {"box", "Ready for Union", "yes"}, true},
        {"box \"\" ok", {"box", "", "ok"}, true},
        {"# only a comment", {}, true},
        {"on start quit # comment after", {"on", "start", "quit"}, true},
        {"box \"# kept inside quotes\" ok", {"box", "# kept inside quotes", "ok"}, true},
        {"box \"open quote ok", {}, false},
    };
    // The line is added to each message, since the loop would not otherwise show which case
    // failed.
    for (const SplitCase &c : cases) {
        std::vector<std::string> words;
        std::string error;
        EXPECT_EQ(e2e::SplitWords(c.line, words, error), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(words, c.words) << c.line;
        }
    }
}

TEST(E2EScript, FaultyLinesAreReportedWithTheirNumberAndLeftOut)
{
    e2e::Script script;
    script.Parse("dialog A ok\n"
                 "dialog B maybe\n"
                 "box \"text\"\n"
                 "on phase 1 quit\n"
                 "on start\n"
                 "on start jump\n"
                 "on end command x\n"
                 "password\n"
                 "frobnicate\n"
                 "on end write\n"
                 "on chat\n"
                 "on start say\n"
                 "on start place Comm 10\n"
                 "on start place Comm x 5\n"
                 "on start shotscreen\n"
                 "on shown\n"
                 "on shown \"\" quit\n"
                 "on shown Splash shotshown\n"
                 "on start shotshown victory\n"
                 "on title Harrow shot a shotshown b\n"
                 "box \"x\" yes\n");
    const std::vector<std::string> &errors = script.Errors();
    ASSERT_EQ(errors.size(), 19U);
    for (size_t i = 0; i < errors.size(); ++i)
        EXPECT_EQ(errors[i].rfind("line " + std::to_string(i + 2) + ":", 0), 0U) << errors[i];
    // The good first and last lines must still work, which shows that a faulty line neither stops
    // the parsing nor spoils its neighbours.
    EXPECT_NE(script.NextDialogRule("A"), nullptr);
    EXPECT_EQ(script.NextDialogRule("B"), nullptr);
    EXPECT_NE(script.MatchBox("x"), nullptr);
    // Several faulty lines begin as proper events, such as "on title Harrow shot a shotshown b",
    // whose first action is fine. The empty list shows that no half-read event was kept.
    EXPECT_TRUE(script.Events().empty());
}

// Follows three templates: D with two rules, E with a single "once" rule and F with none.
TEST(E2EScript, DialogRulesGoInOrderAndTheLastRepeatsUnlessOnce)
{
    e2e::Script script;
    script.Parse("dialog D 1 101=abc 102=\"two words\" shot first\n"
                 "dialog D cancel\n"
                 "dialog E ok once\n");
    const e2e::DialogRule *first = script.NextDialogRule("D");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->_answer, "1");
    EXPECT_EQ(first->_shot, "first");
    // The quoted value reaches the rule without its quotes but with its blank, and the settings
    // keep the order of the line.
    const std::vector<std::pair<int, std::string>> sets = {{101, "abc"}, {102, "two words"}};
    EXPECT_EQ(first->_sets, sets);
    // The first round takes the unused second rule; the other two get the same rule again because
    // it is the last and lacks "once".
    for (int showing = 0; showing < 3; ++showing) {
        const e2e::DialogRule *next = script.NextDialogRule("D");
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->_answer, "cancel");
    }
    EXPECT_NE(script.NextDialogRule("E"), nullptr);
    // The rule for E went with the call before, so a second showing finds nothing; F gives null
    // from the start because no line names it.
    EXPECT_EQ(script.NextDialogRule("E"), nullptr);
    EXPECT_EQ(script.NextDialogRule("F"), nullptr);
}

// The first two rules share the part "Replay", so the same text gets a different answer once the
// "once" rule is spent.
TEST(E2EScript, TheFirstMatchingBoxRuleWinsAndOnceRulesAreUsedUp)
{
    e2e::Script script;
    script.Parse("box \"Replay\" yes once write Logs/r.btl\n"
                 "box \"Replay\" no\n"
                 "box \"player\" ok\n"
                 "box \"host\" person\n");
    // The order of these rows is part of the test. The first text uses up rule 1 and gets yes; the
    // same text then falls to rule 2 and gets no. "Replay again" comes back to rule 2, which
    // repeats, and the last text holds neither Replay nor player and so reaches the fourth rule.
    const char *expected[][2] = {
        {"Do you want to Replay?", "yes"},
        {"Do you want to Replay?", "no"},
        {"Ready for Union player", "ok"},
        {"Replay again", "no"},
        {"You are now the host computer", "person"},
    };
    for (const auto &[text, answer] : expected) {
        const e2e::BoxRule *rule = script.MatchBox(text);
        ASSERT_NE(rule, nullptr) << text;
        EXPECT_EQ(rule->_answer, answer) << text;
    }
    // No part occurs in this text, and no rule serves as a default.
    EXPECT_EQ(script.MatchBox("Something else"), nullptr);
    // A script of its own, so that the rules above cannot answer first. It shows that write and
    // shot may stand together on one line, each with its own name.
    e2e::Script written;
    written.Parse("box \"End\" ok write Logs/end.btl shot e\n");
    const e2e::BoxRule *rule = written.MatchBox("End of Battle Replay");
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->_write, "Logs/end.btl");
    EXPECT_EQ(rule->_shot, "e");
}

// One text mixes passwords, a file and six events. Each sort keeps its own order, so the first
// event has index 0 although three other lines come before it.
TEST(E2EScript, QueuesAndEventsKeepTheirOrder)
{
    e2e::Script script;
    script.Parse("password first\n"
                 "password \"second one\"\n"
                 "file Saves/a.btl\n"
                 "on phase 2.3 command 202 alt shot p write Logs/x.btl\n"
                 "on title \"(Completed)\" shotwin \"Victory\" v quit\n"
                 "on log \"AI stopped\" quit\n"
                 "on box \"Ready for\" command 906\n"
                 "on readback 2 command 902\n"
                 "on chat \"Caller: ready\" say \"Host: all set\" place Comm 10 -460 "
                 "shotscreen both\n");
    EXPECT_TRUE(script.Errors().empty());
    std::string text;
    ASSERT_TRUE(script.NextPassword(text));
    EXPECT_EQ(text, "first");
    ASSERT_TRUE(script.NextPassword(text));
    EXPECT_EQ(text, "second one");
    // The third request must fail: queued answers do not repeat, unlike the last rule of a dialog.
    EXPECT_FALSE(script.NextPassword(text));
    ASSERT_TRUE(script.NextFile(text));
    EXPECT_EQ(text, "Saves/a.btl");
    EXPECT_FALSE(script.NextFile(text));

    std::vector<e2e::EventRule> &events = script.Events();
    ASSERT_EQ(events.size(), 6U);
    EXPECT_EQ(events[0]._kind, e2e::EventKind::Phase);
    EXPECT_EQ(events[0]._turn, 2);
    EXPECT_EQ(events[0]._phase, 3);
    ASSERT_EQ(events[0]._actions.size(), 3U);
    // "alt" belongs to the command and does not start an action, which leaves three actions:
    // command, shot and write.
    EXPECT_EQ(events[0]._actions[0]._words, (std::vector<std::string>{"202", "alt"}));
    EXPECT_EQ(events[0]._actions[2]._verb, "write");
    EXPECT_EQ(events[1]._kind, e2e::EventKind::Title);
    EXPECT_EQ(events[1]._part, "(Completed)");
    // shotwin takes two words, the window's text and the shot's name, so the quit after them is an
    // action of its own.
    EXPECT_EQ(events[1]._actions[0]._words, (std::vector<std::string>{"Victory", "v"}));
    EXPECT_EQ(events[2]._kind, e2e::EventKind::Log);
    EXPECT_EQ(events[3]._kind, e2e::EventKind::Box);
    EXPECT_EQ(events[3]._part, "Ready for");
    EXPECT_EQ(events[4]._kind, e2e::EventKind::Readback);
    // The number of a read-back event is kept in the turn field.
    EXPECT_EQ(events[4]._turn, 2);
    EXPECT_EQ(events[5]._kind, e2e::EventKind::Chat);
    EXPECT_EQ(events[5]._part, "Caller: ready");
    ASSERT_EQ(events[5]._actions.size(), 3U);
    EXPECT_EQ(events[5]._actions[0]._verb, "say");
    EXPECT_EQ(events[5]._actions[0]._words, std::vector<std::string>{"Host: all set"});
    // Positions are checked as numbers but stay text in the action, so the minus sign of -460 must
    // come through unchanged.
    EXPECT_EQ(events[5]._actions[1]._words, (std::vector<std::string>{"Comm", "10", "-460"}));
    EXPECT_EQ(events[5]._actions[2]._verb, "shotscreen");
    EXPECT_EQ(events[5]._actions[2]._words, std::vector<std::string>{"both"});
}

// One event as the driver would report it, with the numbers and text that its kind may ignore.
struct MatchCase
{
    e2e::EventKind kind;
    int turn;
    int phase;
    const char *text;
    std::vector<size_t> matched; // the rules (by index) that answer it
};

// Seven rules of different kinds meet fifteen events. Matches does not mark a rule as fired, so
// the cases do not affect each other and new ones may be added anywhere.
TEST(E2EScript, EventsMatchTheirKindNumbersAndTextPart)
{
    e2e::Script script;
    // The status part begins with a blank inside its quotes, so "Harrow Creek(Completed)" must not
    // match it. The rules' positions, 0 to 6, are what the cases below refer to.
    script.Parse("on status \" (Completed)\" shot completed command 102\n"
                 "on title \"Harrow Creek\" command 902\n"
                 "on phase 2.1 quit\n"
                 "on readback 2 quit\n"
                 "on log \"turn starts\" quit\n"
                 "on end quit\n"
                 "on shown XCSplashDS shotshown victory quit\n");
    ASSERT_TRUE(script.Errors().empty());
    const std::vector<e2e::EventRule> &events = script.Events();
    ASSERT_EQ(events.size(), 7U);
    EXPECT_EQ(events[0]._kind, e2e::EventKind::Status);
    EXPECT_EQ(events[0]._part, " (Completed)");
    EXPECT_EQ(events[6]._kind, e2e::EventKind::Shown);
    EXPECT_EQ(events[6]._part, "XCSplashDS");
    ASSERT_EQ(events[6]._actions.size(), 2U);
    EXPECT_EQ(events[6]._actions[0]._verb, "shotshown");
    EXPECT_EQ(events[6]._actions[0]._words, std::vector<std::string>{"victory"});
    EXPECT_EQ(events[6]._actions[1]._verb, "quit");
    // Near misses stand beside the hits: phase 1.2 against the rule for 2.1 would catch swapped
    // numbers, and a box with the status rule's very text would catch a kind that is not compared.
    const MatchCase cases[] = {
        // The status line and the window title are told apart.
        {e2e::EventKind::Status, 0, 0, "Harrow Creek (Completed)", {0}},
        {e2e::EventKind::Title, 0, 0, "Harrow Creek (Completed)", {1}},
        {e2e::EventKind::Status, 0, 0, "Harrow Creek", {}},
        {e2e::EventKind::Status, 0, 0, "Harrow Creek(Completed)", {}},
        {e2e::EventKind::Phase, 2, 1, "", {2}},
        {e2e::EventKind::Phase, 1, 2, "", {}},
        {e2e::EventKind::Readback, 2, 0, "", {3}},
        {e2e::EventKind::Readback, 1, 0, "", {}},
        {e2e::EventKind::Log, 0, 0, "the local e-mail turn starts for side 1", {4}},
        {e2e::EventKind::End, 0, 0, "", {5}},
        {e2e::EventKind::Box, 0, 0, " (Completed)", {}},
        // A shown window by its name and class; the same text as a title is no showing.
        {e2e::EventKind::Shown, 0, 0, "BlankDialog XCSplashDS", {6}},
        {e2e::EventKind::Shown, 0, 0, "BlankDialog PhaseDialog", {}},
        {e2e::EventKind::Title, 0, 0, "XCSplashDS", {}},
        {e2e::EventKind::Shown, 0, 0, "Harrow Creek (Completed)", {}},
    };
    for (const MatchCase &c : cases) {
        // Collects every rule that answers, so a rule matching when it should not fails the case
        // just as a missing one does.
        std::vector<size_t> matched;
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].Matches(c.kind, c.turn, c.phase, c.text)) matched.push_back(i);
        EXPECT_EQ(matched, c.matched) << c.text << " kind " << static_cast<int>(c.kind);
    }
    // A fired rule answers no more.
    script.Events()[0]._fired = true;
    // The text holds the part, so the fired mark is the sole reason for the refusal. The events
    // reference sees the change because it names the script's own list.
    EXPECT_FALSE(events[0].Matches(e2e::EventKind::Status, 0, 0, "x (Completed)"));
    e2e::Script faulty;
    // Three ways to fail: no part, an empty part, and a part with no action after it.
    faulty.Parse("on status\non status \"\" quit\non status \"x\"\n");
    EXPECT_EQ(faulty.Errors().size(), 3U);
    EXPECT_TRUE(faulty.Events().empty());
}

// What a test script outside the program needs: to know where to point and click (locate), to see
// where the program stands (current), and to let the program act once it has sent its input (file).
TEST(E2EScript, FileEventsLocateAndCurrent)
{
    e2e::Script script;
    script.Parse("on file keys/kp8 current write Logs/kp8.btl\n"
                 "on start locate button 202 locate menu \"Settings\" locate item 1103 locate map "
                 "locate hex 7 3\n"
                 "on start locate button Next\n"
                 "on start locate window 1\n"
                 "on start locate item\n"
                 "on start locate hex 7\n"
                 "on file\n");
    ASSERT_EQ(script.Errors().size(), 5U);
    EXPECT_EQ(script.Errors()[0].rfind("line 3:", 0), 0U);
    EXPECT_EQ(script.Errors()[4].rfind("line 7:", 0), 0U);
    const std::vector<e2e::EventRule> &events = script.Events();
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(events[0]._kind, e2e::EventKind::File);
    EXPECT_EQ(events[0]._part, "keys/kp8");
    ASSERT_EQ(events[0]._actions.size(), 2U);
    EXPECT_EQ(events[0]._actions[0]._verb, "current");
    EXPECT_TRUE(events[0]._actions[0]._words.empty());
    // "map" takes no further word, so the "locate" after it must begin a fifth action instead of
    // being swallowed.
    ASSERT_EQ(events[1]._actions.size(), 5U);
    EXPECT_EQ(events[1]._actions[0]._words, (std::vector<std::string>{"button", "202"}));
    EXPECT_EQ(events[1]._actions[1]._words, (std::vector<std::string>{"menu", "Settings"}));
    EXPECT_EQ(events[1]._actions[2]._words, (std::vector<std::string>{"item", "1103"}));
    EXPECT_EQ(events[1]._actions[3]._words, std::vector<std::string>{"map"});
    EXPECT_EQ(events[1]._actions[4]._words, (std::vector<std::string>{"hex", "7", "3"}));
    // A file event answers its own path only.
    EXPECT_TRUE(events[0].Matches(e2e::EventKind::File, 0, 0, "keys/kp8"));
    // This longer path contains the rule's path, so it would match if file events searched for a
    // part as the text events do.
    EXPECT_FALSE(events[0].Matches(e2e::EventKind::File, 0, 0, "keys/kp89"));
    EXPECT_FALSE(events[0].Matches(e2e::EventKind::Log, 0, 0, "keys/kp8"));
}

} // namespace

namespace {

// Goes through ParseActions, which needs no Script object. Lines with several actions check that
// each verb takes exactly its own words: in "where main state", main takes none and state is a
// separate action.
TEST(E2EScript, RequestsOfAPlayByXInputAreActionLines)
{
    struct Case
    {
        const char *line;
        std::vector<std::vector<std::string>> actions; // verb, then its words
        bool ok;
    };
    // The refused lines cover too few words, a word where a number belongs, and unknown kinds.
    // "shotshown v" is well formed but is refused because a single line has no event whose window
    // it could grab.
    const Case cases[] = {
        {"where hex 3 12", {{"where", "hex", "3", "12"}}, true},
        {"where box 0 where menu Modes", {{"where", "box", "0"}, {"where", "menu", "Modes"}}, true},
        {"where item \"Direct-Play Caller\"", {{"where", "item", "Direct-Play Caller"}}, true},
        {"where control COMMDIALOG 101", {{"where", "control", "COMMDIALOG", "101"}}, true},
        {"where main state", {{"where", "main"}, {"state"}}, true},
        {"where row MultiDialog 101 1", {{"where", "row", "MultiDialog", "101", "1"}}, true},
        {"where tree MultiDialog 103 \"Kessler's Brigade\"",
         {{"where", "tree", "MultiDialog", "103", "Kessler's Brigade"}},
         true},
        {"shotmap shown redraw shotmap fresh",
         {{"shotmap", "shown"}, {"redraw"}, {"shotmap", "fresh"}},
         true},
        {"find move", {{"find", "move"}}, true},
        {"find empty", {{"find", "empty"}}, true},
        {"count 4 7", {{"count", "4", "7"}}, true},
        {"count 4", {}, false},
        {"find fire mark \"fire asked\"", {{"find", "fire"}, {"mark", "fire asked"}}, true},
        {"where hex 3", {}, false},
        {"where hex 3 x", {}, false},
        {"where control COMMDIALOG", {}, false},
        {"where row MultiDialog 101 first", {}, false},
        {"where table", {}, false},
        {"find melee", {}, false},
        {"mark", {}, false},
        {"shotshown v", {}, false},
    };
    for (const Case &c : cases) {
        // Fresh for each case, since ParseActions appends to the list it is given.
        std::vector<e2e::Action> actions;
        std::string error;
        EXPECT_EQ(e2e::Script::ParseActions(c.line, actions, error), c.ok) << c.line;
        if (!c.ok) {
            // A refusal must say why; what is left in the action list after one is not checked.
            EXPECT_FALSE(error.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(actions.size(), c.actions.size()) << c.line;
        for (size_t i = 0; i < actions.size(); ++i) {
            // Verb and words are joined into one list so that a single comparison covers both.
            std::vector<std::string> got{actions[i]._verb};
            got.insert(got.end(), actions[i]._words.begin(), actions[i]._words.end());
            EXPECT_EQ(got, c.actions[i]) << c.line;
        }
    }
}

// "person" is accepted as a dialog answer and obeys "once" like the others, and "snapshots" is a
// switch without words.
TEST(E2EScript, APersonsDialogAndSnapshotsAreRulesOfTheirOwn)
{
    e2e::Script script;
    script.Parse("dialog IPAddressDialog person once\n"
                 "snapshots\n"
                 "snapshots now\n"
                 "on chat ready mark heard\n");
    ASSERT_EQ(script.Errors().size(), 1U);
    EXPECT_EQ(script.Errors()[0].rfind("line 3:", 0), 0U);
    EXPECT_TRUE(script.Snapshots());
    const e2e::DialogRule *rule = script.NextDialogRule("IPAddressDialog");
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->_answer, "person");
    EXPECT_EQ(script.NextDialogRule("IPAddressDialog"), nullptr);
    ASSERT_EQ(script.Events().size(), 1U);
    EXPECT_EQ(script.Events()[0]._actions[0]._verb, "mark");
    e2e::Script plain;
    plain.Parse("dialog A ok\n");
    // Without the rule the switch stays off.
    EXPECT_FALSE(plain.Snapshots());
}

} // namespace
