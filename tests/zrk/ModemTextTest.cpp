/*
 * Exercises the one-line and multi-line texts that carry a battle between players, in which the
 * first character is the code and the rest its fields. A text goes through modem::Parse into a
 * Message, whose fields sit in a variant chosen by the code, and modem::Format turns that Message
 * back into text. modem::Texts works from the other end and builds texts from the state of an
 * engine, while modem::Applier takes a raw text and reports an Outcome. The fixture tests share
 * the engine that ModemBattle provides, so expected values are read from it rather than written
 * out. The phase tests need no battle and run without the fixture.
 */
#include "zrk/ModemText.h"

#include "common/platform/PeerFrame.h"
#include "src/Base/Counter.h"
#include "src/Base/Phase.h"
#include "tests/zrk/ModemBattle.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using modem::Message;
using modem::Outcome;

// Reads the fields of a message as type T and records a test failure when the variant holds
// another type. The reference points into the message, so the message must outlive its use; a
// temporary is good only to the end of the full expression.
template <class T>
const T &FieldsOf(const Message &message)
{
    const T *fields = std::get_if<T>(&message._fields);
    EXPECT_NE(fields, nullptr) << "code " << message._code;
    // A wrong type has to yield something readable, because the expectation above does not stop
    // the test. A static default object keeps the returned reference valid and saves the callers a
    // null check.
    static const T none{};
    return fields != nullptr ? *fields : none;
}

// One round trip: the text is parsed, the check looks at the resulting fields, and formatting must
// give the same text again. The text therefore has to be spelled exactly as Format writes it, not
// merely in a form that Parse accepts.
struct GoldenRow
{
    std::string _text;
    std::function<void(const Message &)> _check;
};

// Adds parsing and code-listing helpers to the battle fixture. Both are protected so that the test
// bodies, which gtest compiles as derived classes, can call them.
class ModemText : public ModemBattle
{
protected:
    Message ParseOk(const std::string &text)
    {
        Message message;
        std::string error;
        // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in
        // a function that returns a Message. After a failed parse the caller still goes on with
        // whatever the message holds.
        EXPECT_TRUE(modem::Parse(text, *_engine, message, error)) << text << ": " << error;
        return message;
    }

    // The codes of a sequence of texts, in order.
    static std::string Codes(const std::vector<std::string> &texts)
    {
        std::string codes;
        // Only the first character of each text is taken, so {"hA", "l0"} would give "hl". An
        // empty text would break this, since front() needs at least one character.
        for (const std::string &text : texts)
            codes += text.front();
        return codes;
    }
};

TEST_F(ModemText, EveryCodeReadsIntoItsFieldsAndBack)
{
    const HexCoord union_hex = HexOfSide(*_engine, 0);
    const HexCoord rebel_hex = HexOfSide(*_engine, 1);
    // Both hexes must exist before the rows are built: a row below reads the head counter of the
    // rebel hex directly, and that needs a stack with something in it.
    ASSERT_FALSE(union_hex.IsNone());
    ASSERT_FALSE(rebel_hex.IsNone());
    const modem::Texts texts(*_engine);
    const auto hex_is = [](HexCoord hex, int x, int y) {
        return hex == HexCoord(x, y);
    };
    // The checks that capture by reference use locals of this test and the fixture's engine, so
    // the rows must not outlive the test body. Rows made through texts take their wording from the
    // current battle, and the battle has to stay unchanged until their checks have run.
    const std::vector<GoldenRow> rows = {
        {"A30",
         [](const Message &m) {
             EXPECT_EQ(FieldsOf<modem::TimerFields>(m)._minutes, 30);
         }},
        {"B10 4 first\nsecond",
         [&](const Message &m) {
             // Only the two coordinates are split off as numbers. What follows the space after
             // them is the report, line break included.
             const auto &f = FieldsOf<modem::HexReportFields>(m);
             EXPECT_TRUE(hex_is(f._hex, 10, 4));
             EXPECT_EQ(f._text, "first\nsecond");
         }},
        {"C3",
         [](const Message &m) {
             EXPECT_EQ(FieldsOf<modem::WeatherFields>(m)._weather, 3);
         }},
        {"D12 7",
         [&](const Message &m) {
             EXPECT_TRUE(hex_is(FieldsOf<modem::HexFields>(m)._hex, 12, 7));
         }},
        {"a12 7",
         [&](const Message &m) {
             EXPECT_TRUE(hex_is(FieldsOf<modem::HexFields>(m)._hex, 12, 7));
         }},
        {"b12 7 -5",
         [&](const Message &m) {
             EXPECT_TRUE(hex_is(FieldsOf<modem::HexValueFields>(m)._hex, 12, 7));
             EXPECT_EQ(FieldsOf<modem::HexValueFields>(m)._value, -5);
         }},
        {"c11(Bob): hi",
         [](const Message &m) {
             // The two digits after the code are kept as characters, hence '1' and not 1. The chat
             // line starts straight after them with no space between.
             const auto &f = FieldsOf<modem::ChatFields>(m);
             EXPECT_EQ(f._side_only, '1');
             EXPECT_EQ(f._same_side_as_host, '1');
             EXPECT_EQ(f._line, "(Bob): hi");
         }},
        {"d1 7 Bob",
         [](const Message &m) {
             const auto &f = FieldsOf<modem::PlayerFields>(m);
             EXPECT_EQ(f._side, 1);
             EXPECT_EQ(f._id, 7u);
             EXPECT_EQ(f._name, "Bob");
         }},
        {"e7 1 Bob",
         [](const Message &m) {
             // Codes d and e fill the same PlayerFields but in a different order: d writes the
             // side before the id, e the id before the side. The row uses 7 and 1 so that a swap
             // shows.
             const auto &f = FieldsOf<modem::PlayerFields>(m);
             EXPECT_EQ(f._id, 7u);
             EXPECT_EQ(f._side, 1);
             EXPECT_EQ(f._name, "Bob");
         }},
        {"f1.2.3 2 64 10 4 64 12 5",
         [&](const Message &m) {
             // The numbers after the path are facing, place, source hex, direction and target hex.
             // Here 2 reads as DirectionUpRight and 64 as DirectionNone, so 64 is a legal
             // direction value and not an overflow.
             const auto &f = FieldsOf<modem::FireFields>(m);
             EXPECT_EQ(f._path, "1.2.3");
             EXPECT_EQ(f._facing, DirectionSet(DirectionUpRight));
             EXPECT_EQ(f._place, DirectionSet(DirectionNone));
             EXPECT_TRUE(hex_is(f._from, 10, 4));
             EXPECT_EQ(f._direction, DirectionSet(DirectionNone));
             EXPECT_TRUE(hex_is(f._to, 12, 5));
         }},
        {"i2 10 4",
         [&](const Message &m) {
             EXPECT_EQ(FieldsOf<modem::PositionHexFields>(m)._position, 2);
             EXPECT_TRUE(hex_is(FieldsOf<modem::PositionHexFields>(m)._hex, 10, 4));
         }},
        {"j7",
         [](const Message &m) {
             EXPECT_EQ(FieldsOf<modem::PlayerIdFields>(m)._id, 7u);
         }},
        {"kSecret",
         [](const Message &m) {
             EXPECT_EQ(FieldsOf<modem::TextFields>(m)._text, "Secret");
         }},
        {"mThe bridge holds",
         [](const Message &m) {
             EXPECT_EQ(FieldsOf<modem::TextFields>(m)._text, "The bridge holds");
         }},
        {"n1 Report",
         [](const Message &m) {
             EXPECT_EQ(FieldsOf<modem::CommandReportFields>(m)._side, 1);
             EXPECT_EQ(FieldsOf<modem::CommandReportFields>(m)._text, "Report");
         }},
        {"p",
         [](const Message &m) {
             // A code without fields leaves the variant at its first alternative, which is what
             // index 0 checks here and for q and z.
             EXPECT_EQ(m._fields.index(), 0u);
         }},
        {"q",
         [](const Message &m) {
             EXPECT_EQ(m._fields.index(), 0u);
         }},
        {"r2",
         [](const Message &m) {
             EXPECT_EQ(FieldsOf<modem::PositionFields>(m)._position, 2);
         }},
        {"t0 7 2\n1.2\n1.3",
         [](const Message &m) {
             // The number after the id is the count of paths, each on a line of its own: 2 is
             // followed by 1.2 and 1.3. The paths stay as strings here and are looked up only by
             // AssignedOrganizations.
             const auto &f = FieldsOf<modem::AssignFields>(m);
             EXPECT_EQ(f._side, 0);
             EXPECT_EQ(f._id, 7u);
             EXPECT_EQ(f._paths, (std::vector<std::string>{"1.2", "1.3"}));
         }},
        {"u1 7 Bob",
         [](const Message &m) {
             EXPECT_EQ(FieldsOf<modem::PlayerFields>(m)._name, "Bob");
         }},
        {"w2",
         [](const Message &m) {
             EXPECT_EQ(FieldsOf<modem::PositionFields>(m)._position, 2);
         }},
        {"y3 0",
         [](const Message &m) {
             EXPECT_EQ(FieldsOf<modem::PromoteFields>(m)._position, 3);
             EXPECT_EQ(FieldsOf<modem::PromoteFields>(m)._side, 0);
         }},
        {"z",
         [](const Message &m) {
             EXPECT_EQ(m._fields.index(), 0u);
         }},
        {texts.HexContents(union_hex).front(),
         [&](const Message &m) {
             const auto &f = FieldsOf<modem::HexContentsFields>(m);
             EXPECT_EQ(f._hex, union_hex);
             EXPECT_EQ(f._units._stack.Count(),
                       _engine->_units[union_hex._x][union_hex._y].Count());
         }},
        {texts.HexData(rebel_hex).front(),
         [&](const Message &m) {
             EXPECT_EQ(FieldsOf<modem::HexContentsFields>(m)._hex, rebel_hex);
         }},
        {texts.HexUpdate(rebel_hex).front(),
         [&](const Message &m) {
             // Compares the item of the parsed counter with the item the engine holds, so reading
             // a path has to lead back to the battle's own item.
             EXPECT_EQ(FieldsOf<modem::HexContentsFields>(m)._units._stack.Head()->_value._item,
                       _engine->_units[rebel_hex._x][rebel_hex._y].Head()->_value._item);
         }},
        {texts.Move(union_hex, rebel_hex).front(),
         [&](const Message &m) {
             const auto &f = FieldsOf<modem::MoveFields>(m);
             EXPECT_EQ(f._from, union_hex);
             EXPECT_EQ(f._to, rebel_hex);
             // A move carries the contents of its hexes as well as their coordinates. The target
             // here is the occupied rebel hex, so its stack cannot come back empty.
             EXPECT_FALSE(f._to_units._stack.IsEmpty());
         }},
        {texts.Losses().front(),
         [](const Message &m) {
             // Losses gives the fallen list first and the loss numbers last, so this row takes
             // front() and the next takes back(). Nothing has fallen yet, which makes this the
             // empty-list case.
             EXPECT_EQ(FieldsOf<modem::FallenFields>(m)._fallen.Count(), 0);
         }},
        {texts.Losses().back(),
         [&](const Message &m) {
             EXPECT_EQ(FieldsOf<modem::LossFields>(m)._losses, _engine->CurrentLossState());
         }},
        {texts.All(1).front(),
         [&](const Message &m) {
             EXPECT_EQ(FieldsOf<modem::WholeStateFields>(m)._side, 1);
             EXPECT_EQ(FieldsOf<modem::WholeStateFields>(m)._state, BattleText(*_engine));
         }},
    };
    std::string codes;
    for (const GoldenRow &row : rows) {
        // The whole-state text is long, so the trace shows at most its first 40 characters.
        SCOPED_TRACE(row._text.substr(0, 40));
        const Message message = ParseOk(row._text);
        EXPECT_EQ(message._code, row._text.front());
        row._check(message);
        // The comparison is character for character, so spacing, number format and line ends all
        // count. A value that Parse changes, such as a clamped timer, could not serve as a row.
        EXPECT_EQ(modem::Format(message, *_engine), row._text);
        codes += message._code;
    }
    // Every operation code has its row ('m' has no sender but a receiver).
    for (char c : std::string("ABCDabcdefghijklmnopqrstuvwxyz"))
        EXPECT_NE(codes.find(c), std::string::npos) << c;
}

// Sends each malformed text through both Parse and Applier and expects a refusal with no effect.
// The rows cover missing fields, values out of range, cut lists and trailing words.
TEST_F(ModemText, BadRowsAreRefusedAndChangeNothing)
{
    // Taken before any row runs, so the comparison at the end covers the effect of all rows
    // together.
    const std::string before = BattleText(*_engine);
    const std::string name80(80, 'n');
    const std::string path300(300, '1');
    const HexCoord hex = HexOfSide(*_engine, 0);
    const std::string hex_state = modem::Texts(*_engine).HexContents(hex).front();
    // A fallen list with one entry: a path and ten numbers. The row that cuts it drops the last
    // four characters, " 2 0", and so leaves eight numbers where ten are needed.
    const std::string fallen = "l1\n1.1 1 1 3 0 0 0 0 2 2 0";
    // In the control-character row the literal is split after \x01 because a following b is a hex
    // digit and would be taken into the escape. In the off-map move, append(hex_state, 1) copies
    // from position 1 onward, which replaces the leading g with x.
    const struct
    {
        const char *_why;
        std::string _text;
    } rows[] = {
        {"missing minutes", "A"},
        {"minutes not a number", "Ax"},
        {"report without text", "B10 4"},
        {"report hex off the map", "B20 4 text"},
        {"weather out of range", "C4"},
        {"negative weather", "C-1"},
        {"explosion missing its row", "D12"},
        {"melee hex off the map", "a-1 -1"},
        {"value missing", "b12 7"},
        {"overlong name", "d1 7 " + name80},
        {"name with a control character", "d1 7 Bo\x01"
                                          "b"},
        {"side 2", "d2 7 Bob"},
        {"negative player id", "d1 -7 Bob"},
        {"join without a name", "e7 1"},
        {"fire without its target", "f1.2.3 2 64 10 4 64"},
        {"overlong path", "f" + path300 + " 2 64 10 4 64 12 5"},
        {"unterminated path", "f1.2.3"},
        {"direction beyond None", "f1.2.3 2 65 10 4 64 12 5"},
        {"hex without its units", std::string("g").append(RecordingView::Hex(hex))},
        {"unknown item in a hex", "g10 4 1 9.9 1 1 450 0 0 0 0 0 0 0 0 0 0 0 64 64 0 0"},
        {"too many counters", "h10 4 600 1.2.1 1 1 420 0 0 0 0"},
        {"cut hex state", hex_state.substr(0, hex_state.size() - 3)},
        {"move to an off-map hex",
         std::string("x").append(hex_state, 1).append(" 25 1 0 0 0 0 0 0 0 64 64 0 0")},
        {"negative position", "i-1 10 4"},
        {"arrival off the map", "i2 30 4"},
        {"negative done id", "j-1"},
        {"fallen list cut short", fallen.substr(0, fallen.size() - 4)},
        {"report for side 2", "n2 text"},
        {"text after an advance", "p now"},
        {"negative arrival", "r-2"},
        {"whole state for side 2", "s2\n" + before},
        {"whole state without its line end", "s0"},
        {"assignment beyond the order of battle", "t0 7 99999\n1.2"},
        {"assignment short of a path", "t0 7 2\n1.2"},
        {"short losses", "v1 2 3"},
        {"negative losses", "v240 160 0 -1 0 0 0 0 0 0 0 0 0 0"},
        {"ammunition beyond its ceiling", "v240 100001 0 0 0 0 0 0 0 0 0 0 0 0"},
        {"negative release", "w-1"},
        {"overlong switch name", "u1 7 " + name80},
        {"negative promotion", "y-3 0"},
        {"trailing word", "C1 x"},
    };
    RecordingView view;
    // One applier and one view serve every row, so a stray view call or state change from any of
    // them is still there to be seen after the loop.
    modem::Applier applier(*_engine, view);
    for (const auto &row : rows) {
        SCOPED_TRACE(row._why);
        Message message;
        std::string error;
        EXPECT_FALSE(modem::Parse(row._text, *_engine, message, error));
        EXPECT_FALSE(error.empty());
        const modem::Applied applied = applier.Apply(row._text, modem::Receiver());
        EXPECT_EQ(applied._outcome, Outcome::Reject);
        // Even a rejected text reports its code, taken from the first character, so a caller can
        // say which kind of message was refused.
        EXPECT_EQ(applied._message._code, row._text.front());
        EXPECT_FALSE(applied._modified);
        EXPECT_FALSE(_read_error);
    }
    // A refusal must come before the view is told anything, not only before the battle changes.
    EXPECT_TRUE(view._calls.empty());
    EXPECT_EQ(BattleText(*_engine), before);
}

// Minutes are held to 0 through 1440: 99999 becomes 1440, -5 becomes 0, and 1440 itself stays.
// Only a missing or non-numeric value, as in "A" and "Ax", is refused.
TEST_F(ModemText, TimerMinutesAreClampedNotRefused)
{
    EXPECT_EQ(FieldsOf<modem::TimerFields>(ParseOk("A99999"))._minutes, 1440);
    EXPECT_EQ(FieldsOf<modem::TimerFields>(ParseOk("A-5"))._minutes, 0);
    EXPECT_EQ(FieldsOf<modem::TimerFields>(ParseOk("A1440"))._minutes, 1440);
}

// A first digit of 0 shows the line, while 1 shows it only if the reader's flag matches the second
// digit: "c10" is shown for false and hidden for true. Texts with missing digits, "c1" and "c",
// still parse but are not shown.
TEST_F(ModemText, ChatIsShownByItsTwoDigits)
{
    const struct
    {
        const char *_text;
        bool _same_side_as_host;
        bool _shown;
    } rows[] = {
        {"c00hi", false, true}, {"c01hi", true, true}, {"c10hi", false, true},
        {"c10hi", true, false}, {"c11hi", true, true}, {"c11hi", false, false},
        {"c1", true, false},    {"c", false, false},   {"c00", false, true},
    };
    for (const auto &row : rows) {
        const Message message = ParseOk(row._text);
        const auto &chat = FieldsOf<modem::ChatFields>(message);
        EXPECT_EQ(modem::IsChatShown(chat, row._same_side_as_host), row._shown)
            << row._text << ' ' << row._same_side_as_host;
    }
    EXPECT_EQ(modem::Texts::Chat(true, false, "(Ann): go"), "c10(Ann): go");
}

// A path that names no item is no parse error, since paths are resolved later. Of the three sent,
// 7.7.7 is dropped and the other two keep their order.
TEST_F(ModemText, AssignmentsSkipPathsThatNameNothing)
{
    const Message message = ParseOk("t1 9 3\n3.2\n7.7.7\n3.3");
    const auto &assign = FieldsOf<modem::AssignFields>(message);
    const std::vector<Item *> orgs = modem::AssignedOrganizations(*_engine, assign);
    // The size must hold before orgs[0] and orgs[1] are read, so a mismatch ends the test here.
    ASSERT_EQ(orgs.size(), 2u);
    EXPECT_EQ(orgs[0], _engine->_ob.FindItem("3.2"));
    EXPECT_EQ(orgs[1], _engine->_ob.FindItem("3.3"));
    EXPECT_FALSE(_read_error);
    const std::vector<const Item *> sent{orgs[0], orgs[1]};
    // The count is written from the items actually passed, so sending the resolved list again
    // gives 2 and not the original 3.
    EXPECT_EQ(modem::Texts(*_engine).Assign(1, 9, sent), "t1 9 2\n3.2\n3.3");
}

// Checks which texts each operation produces and in what order. Fire, for example, gives the shot,
// two hex states, the fallen list and then the losses, "fgglv", while an explosion sends no fallen
// list, "Dgv".
TEST_F(ModemText, ForwardingOperationsSendTheirCodesInOrder)
{
    const modem::Texts texts(*_engine);
    const HexCoord hex = HexOfSide(*_engine, 0);
    const HexCoord target = HexOfSide(*_engine, 1);
    List<HexCoord> hexes;
    hexes.Append(hex);
    hexes.Append(target);
    List<Arrival> arrivals;
    arrivals.Append(Arrival{2, HexCoord(3, 4)});
    arrivals.Append(Arrival{1, HexCoord(5, 6)});
    List<int> released;
    released.Append(4);
    EXPECT_EQ(Codes(texts.Move(hex, target)), "x");
    EXPECT_EQ(Codes(texts.HexUpdate(hex)), "o");
    EXPECT_EQ(Codes(texts.HexContents(hex)), "g");
    EXPECT_EQ(Codes(texts.HexData(hex)), "h");
    EXPECT_EQ(Codes(texts.HexList(hexes)), "hhl");
    EXPECT_EQ(Codes(texts.Fire(1, hex, DirectionNone, target)), "fgglv");
    EXPECT_EQ(Codes(texts.Explosion(hex)), "Dgv");
    EXPECT_EQ(Codes(texts.Losses()), "lv");
    EXPECT_EQ(Codes(texts.PlaceArrival(1, hex)), "rhv");
    EXPECT_EQ(Codes(texts.NewPhase()), "C");
    EXPECT_EQ(Codes(texts.Advance()), "p");
    EXPECT_EQ(Codes(texts.All(0)), "s");
    EXPECT_EQ(modem::Texts::UnitPositions(arrivals),
              (std::vector<std::string>{"i2 3 4", "i1 5 6"}));
    EXPECT_EQ(modem::Texts::Releases(released), std::vector<std::string>{"w4"});
    EXPECT_EQ(modem::Texts::HexReport("Hit", hex).front().front(), 'B');
    EXPECT_EQ(modem::Texts::CommandReport(1, "Orders").front(), "n1 Orders");
    // A melee sends every neighbour on the map, so a corner hex sends fewer.
    EXPECT_EQ(Codes(texts.Melee(HexCoord(5, 5))), "aggggggglv");
    EXPECT_EQ(Codes(texts.Melee(HexCoord(0, 0))), "agggglv");
    // The shooter's counter by its place in the hex, as the engine numbers units.
    const Counter &first = _engine->_units[hex._x][hex._y].Head()->_value;
    const std::string shot = texts.Fire(1, hex, DirectionDown, target).front();
    std::ostringstream expected;
    // The expected text is put together from the engine's first counter, because its path, facing
    // and position depend on the battle. The literal 8 is the number written for DirectionDown.
    expected << 'f' << _engine->_ob.PathOf(first._item) << ' ' << first._facing << ' '
             << first._position << ' ' << hex << " 8 " << target;
    EXPECT_EQ(shot, expected.str());
    // Unit numbers start at 1, and 99 names no counter in this hex. The text is still sent, with
    // path 0 and 64 for both facing and place; the nine characters compared end at the space
    // before the hex.
    EXPECT_EQ(texts.Fire(99, hex, DirectionNone, target).front().substr(0, 9), "f0 64 64 ");
}

// The words of phase ends read whole and in range, and as they were written.
TEST(PhaseWords, ReadWholeAndInRange)
{
    // The inner braces are the mark, in the order turn, phase and side. P carries the mark alone,
    // and Q adds two more numbers.
    const modem::PhaseEndedWithout word{{4, 2, 1}, 77, 12};
    EXPECT_EQ(modem::PhaseEndedWithoutText(word), "Q4 2 1 77 12");
    modem::PhaseEndedWithout read;
    ASSERT_TRUE(modem::ParsePhaseEndedWithout(modem::PhaseEndedWithoutText(word), read));
    EXPECT_EQ(read, word);
    modem::PhaseMark mark;
    ASSERT_TRUE(modem::ParsePhaseEnded(modem::PhaseEndedText(word._mark), mark));
    EXPECT_EQ(mark, word._mark);

    struct Row
    {
        const char *_text;
        bool _read;
    };
    // The rows fix the limits: turn at least 1, phase 0 to 3, side 0 or 1. For Q the fourth number
    // runs from 1 to 4294967295, the largest 32-bit unsigned value, and the fifth may be 0 but not
    // negative. A plus sign or an extra word is refused, though one trailing space passes.
    const Row rows[] = {
        {"P1 0 0", true},          {"P1 3 1 ", true},         {"P0 0 0", false},
        {"P1 4 0", false},         {"P1 0 2", false},         {"P1 0", false},
        {"P1 0 0 5", false},       {"Q1 0 0 5 0", true},      {"Q1 0 0 5", false},
        {"Q1 0 0 0 3", false},     {"Q1 0 0 -5 3", false},    {"Q1 0 0 5 -1", false},
        {"Q1 0 0 5 +1", false},    {"Q1 0 0 4294967296 1", false},
        {"Q1 0 0 5 1 x", false},   {"Q1 0 0 4294967295 18", true},
        {"Q1 0 2 5 1", false},     {"P1 0 0 5 1", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row._text);
        const std::string_view text = row._text;
        // The first letter picks the parser. Both output objects are reused between rows, so only
        // the returned bool is checked and never what a refused text left in them.
        const bool parsed = text.front() == 'P' ? modem::ParsePhaseEnded(text, mark)
                                                : modem::ParsePhaseEndedWithout(text, read);
        EXPECT_EQ(parsed, row._read);
    }
    // Neither is another's: each reads only its own code.
    EXPECT_FALSE(modem::ParsePhaseEndedWithout("P1 0 0 5 1", read));
    EXPECT_FALSE(modem::ParsePhaseEnded("Q1 0 0", mark));
}

// The phases come in the order PhaseBefore says, as the battle plays them in every scheme and
// whichever side moves first: each before all that follow it and after all before it.
TEST(PhaseOrder, PhaseBeforeFollowsThePhasesAsTheBattlePlaysThem)
{
    struct Scheme
    {
        const char *_name;
        bool _in_phases;
        bool _movement_and_melee;
    };
    const Scheme schemes[] = {
        {"in phases", true, false},
        {"movement and melee", false, true},
        {"one phase a side", false, false},
    };
    for (const Scheme &scheme : schemes) {
        // The first side matters because two phases of the same turn change order with it: side 1
        // comes before side 0 when side 1 moves first.
        for (const int first : {0, 1}) {
            SCOPED_TRACE(std::string(scheme._name) + ", first side " + std::to_string(first));
            Phase phase;
            phase.SetTurn(1);
            phase.SetLastTurn(3);
            phase.SetSide(first);
            phase.SetPhase(MovementPhase);
            std::vector<modem::PhaseMark> played;
            // The phase is recorded before Next advances it, so both the opening phase and the
            // last one are in the list. Next returning false is what ends the loop.
            do {
                played.push_back({phase.Turn(), phase.CurrentPhase(), phase.CurrentSide()});
            } while (phase.Next(first, 20, scheme._in_phases, scheme._movement_and_melee));
            // Three turns with two sides give six phases even in the scheme with one phase a side.
            // The check keeps a list that ended early from passing with few or no pairs compared.
            ASSERT_GE(played.size(), 6U);
            for (size_t i = 0; i < played.size(); ++i) {
                for (size_t j = 0; j < played.size(); ++j) {
                    // All ordered pairs are tried, including i equal to j, so the order must be
                    // strict: a phase does not come before itself.
                    EXPECT_EQ(modem::PhaseBefore(played[i], played[j], first), i < j)
                        << "phase " << i << " and phase " << j;
                }
            }
        }
    }
}

// Positive and zero values give no text at all, and only a negative one is sent: 5 and 0 give an
// empty list, -3 gives "b10 4 -3".
TEST_F(ModemText, HexValueIsSentOnlyForANegativeValue)
{
    const HexCoord hex(10, 4);
    // A reference into the engine, so each assignment below changes what texts reads. HexValue has
    // to look at the engine on every call for the later expectations to hold.
    Objective &objective = _engine->_objectives[hex._x][hex._y];
    const modem::Texts texts(*_engine);
    objective._owner = 0;
    objective._value = {5, 5};
    EXPECT_TRUE(texts.HexValue(hex).empty());
    objective._value = {0, 0};
    EXPECT_TRUE(texts.HexValue(hex).empty());
    objective._value = {-3, -3};
    EXPECT_EQ(texts.HexValue(hex), std::vector<std::string>{"b10 4 -3"});
}

} // namespace

namespace {

// Starts a separate large battle and checks that its whole state, sent as one text, fits one
// frame.
TEST_F(ModemText, TheLargestBattleTravelsInOneSessionFrame)
{
    Control large;
    String report;
    List<Arrival> arrivals;
    List<int> releases;
    List<HexCoord> hexes;
    const int modes[2] = {2, 2};
    const bool fogs[2] = {false, false};
    _home.AddBenchBattles();
    // New takes the report and lists as arguments, but nothing here looks at them afterwards. A
    // failure stops the test at once and prints Boxes(), as there would be no battle to measure.
    ASSERT_TRUE(large.New("bench250.scn", report, arrivals, releases, hexes, modes, fogs))
        << Boxes();
    const std::vector<std::string> state = modem::Texts(large).All(0);
    ASSERT_EQ(state.size(), 1u);
    // Leaves room for one byte beyond the text and still requires the total to be under the limit,
    // not equal to it.
    EXPECT_LT(state.front().size() + 1, peer::MaxFrameSize);
    EXPECT_FALSE(peer::EncodeText(state.front()).empty());
}

} // namespace
