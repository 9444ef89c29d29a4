/*
 * Checks three stored forms of a battle: logs of records that end in a bar, e-mail files in plain
 * or enciphered form, and network saves with the side to play on a line in front. Most tests write
 * a value into a string stream, read it back and compare, or feed the readers text that was built
 * by hand or damaged. For e-mail files Sample builds the value, Written turns it into text and
 * ReadText parses it again. A refused e-mail file or save must leave the caller's objects as they
 * were, which the tests check with values set beforehand.
 */
#include "zrk/ModemFile.h"

#include "common/addons/lib/Auxiliary.h"
#include "tests/zrk/ModemBattle.h"
#include "zrk/ModemText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using modem::EmailFault;
using modem::EmailFile;
using modem::RecordRead;

// Few rounds: these tests check the form of the stored line, not its strength.
constexpr unsigned TestIterations = 1000;

// Ends the last line with '\n' as well, so lines taken apart with TextLines can be cut or changed
// and then read as a file again.
std::string Join(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + '\n';
    return text;
}

class ModemFile : public ModemBattle
{
protected:
    // The sample battle with a message log of three records.
    EmailFile Sample(bool enciphered) const
    {
        EmailFile file;
        file._enciphered = enciphered;
        // The last field is -1, the value for a bid that has not been made, so the sample also
        // carries an absent bid through writing and reading.
        file._header = modem::EmailHeader{1, 1, 3, -1};
        file._battle = BattleText(*_engine);
        std::ostringstream log;
        const modem::Texts texts(*_engine);
        const HexCoord hex = HexOfSide(*_engine, 0);
        // The full state goes in first, and EmailFilesReadBackAsWritten relies on it: it expects
        // the log's first record to begin with 's'.
        for (const std::string &text : texts.All(0))
            EXPECT_TRUE(modem::WriteRecord(log, text));
        for (const std::string &text : texts.Explosion(hex))
            EXPECT_TRUE(modem::WriteRecord(log, text));
        file._log = log.str();
        // One password is already a hash and the other is still plain text, so a single round trip
        // covers both the line that is kept and the line that is converted on writing.
        if (enciphered) {
            file._passwords[0] = modem::HashPassword("north star", TestIterations);
            file._passwords[1] = "legacy pass";
        }
        return file;
    }

    static std::string Written(const EmailFile &file, std::string_view key = modem::DefaultEmailKey)
    {
        std::ostringstream out;
        EXPECT_TRUE(modem::WriteEmailFile(out, file, key));
        return out.str();
    }

    // An enciphered file as written before passwords were hashed.
    static std::string LegacyFile(const char *union_password, const char *rebel_password,
                                  const char *header, const char *battle)
    {
        // One cipher object encodes the four lines in turn, because the key position carries on
        // from line to line. A fresh cipher for each line would give text the reader cannot
        // decipher. The markers stay outside the cipher, and the log between the last two is
        // empty.
        TextCipher cipher;
        cipher.SetKey(std::string(modem::DefaultEmailKey).c_str());
        std::string text = "----- PEMX Header -----\n";
        for (const char *line : {union_password, rebel_password, header, battle}) {
            text += cipher.Encode(line);
            text += '\n';
        }
        return text + "----- PEM Middle -----\n----- PEM Trailer -----\n";
    }

    static modem::EmailRead ReadText(const std::string &text, EmailFile &file,
                                     std::string_view key = modem::DefaultEmailKey)
    {
        std::istringstream in(text);
        return modem::ReadEmailFile(in, key, file);
    }
};

// ---- record files

TEST_F(ModemFile, RecordsEndAtTheirBarAndLine)
{
    const std::string long_record(30000, 'r');
    const struct
    {
        const char *_name;
        std::string _text;
        std::vector<std::string> _records;
    } rows[] = {
        {"empty file", "", {}},
        {"two records", "p|\nC2|\n", {"p", "C2"}},
        {"last line end missing", "p|\nC2|", {"p"}},
        {"bar without a line end", "p|", {}},
        {"text without a bar", "p", {}},
        {"a record over lines", "s0\n19\nrest\n|\nz|\n", {"s0\n19\nrest\n", "z"}},
        {"text after the bar is skipped", "p| ignored\nq|\r\n", {"p", "q"}},
        {"30000 characters", long_record + "|\n", {long_record}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row._name);
        std::istringstream in(row._text);
        std::vector<std::string> records;
        std::string record;
        RecordRead read;
        // Only a bar followed by a line end completes a record, so an unfinished tail is dropped
        // and reported as a normal end. For "p|\nC2|" the loop collects "p", finds no line end
        // after the second bar and stops with End. Line ends before the bar are part of the
        // record.
        while ((read = modem::ReadRecord(in, record)) == RecordRead::Record)
            records.push_back(record);
        EXPECT_EQ(read, RecordRead::End);
        EXPECT_EQ(records, row._records);
    }
}

TEST_F(ModemFile, ARecordOverTheCapIsRefused)
{
    // The cap counts the characters before the bar: one more than MaxRecordSize is refused, and
    // exactly that many still fit.
    std::string text(modem::MaxRecordSize + 1, 'x');
    text += "|\n";
    std::istringstream in(text);
    std::string record;
    EXPECT_EQ(modem::ReadRecord(in, record), RecordRead::TooLong);
    std::string fits(modem::MaxRecordSize, 'x');
    std::istringstream whole(fits + "|\n");
    EXPECT_EQ(modem::ReadRecord(whole, record), RecordRead::Record);
    EXPECT_EQ(record.size(), modem::MaxRecordSize);
}

TEST_F(ModemFile, ARecordWithABarIsNotWritten)
{
    std::ostringstream out;
    EXPECT_TRUE(modem::WriteRecord(out, "B3 4 fired\nagain"));
    // A bar inside the text would end the record early when read, and the rest would be skipped or
    // misread, so the writer refuses it. The comparison below shows that it refuses before putting
    // out a single character.
    EXPECT_FALSE(modem::WriteRecord(out, "B3 4 left|right"));
    EXPECT_EQ(out.str(), "B3 4 fired\nagain|\n");
    std::ostringstream broken;
    // A stream that has already failed must give false too, or a caller would believe that the
    // record was stored.
    broken.setstate(std::ios::badbit);
    EXPECT_FALSE(modem::WriteRecord(broken, "p"));
}

TEST_F(ModemFile, ARecordedBattleReplaysToTheSameBattle)
{
    // A fixed seed makes the random draws, and with them the battle, the same on every run.
    SetRandomSeed(7);
    const modem::Texts texts(*_engine);
    std::ostringstream log;
    // ASSERT_TRUE leaves only this lambda, not the test; the failure is still recorded.
    const auto record = [&log](const std::vector<std::string> &sent) {
        for (const std::string &text : sent)
            ASSERT_TRUE(modem::WriteRecord(log, text));
    };
    // The log opens with the whole battle because the replay starts from an empty Control and has
    // nothing else to build on.
    record(texts.All(0));
    const HexCoord from = HexOfSide(*_engine, 0);
    const HexCoord to = MoveToFreeNeighbour(*_engine, from);
    ASSERT_FALSE(to.IsNone());
    record(texts.Move(from, to));
    // Order matters from here on: the advance is recorded before the engine advances, the new
    // phase and the changed hexes after it, when the engine holds their values.
    record(modem::Texts::Advance());
    List<HexCoord> changed;
    ASSERT_TRUE(AdvancePhase(*_engine, changed));
    record(texts.NewPhase());
    record(texts.HexList(changed));

    Control replayed;
    RecordingView view;
    modem::Applier applier(replayed, view);
    modem::Receiver replaying;
    replaying._in_replay = true;
    replaying._same_side_as_host = true;
    std::istringstream in(log.str());
    std::string text;
    int records = 0;
    while (modem::ReadRecord(in, text) == RecordRead::Record) {
        const modem::Applied applied = applier.Apply(text, replaying);
        ASSERT_NE(applied._outcome, modem::Outcome::Reject) << applied._error;
        // Apply only reports that the phase should advance; the caller has to do it. Leaving this
        // step out would apply the later records to a battle still in the old phase.
        if (applied._advance) {
            ASSERT_TRUE(replayed.NextPhase());
        }
        ++records;
    }
    // A log that ended too early would stop the loop without an error, so the count makes sure
    // that a fair number of records was applied.
    EXPECT_GE(records, 5);
    // Apart from each computer's spotted maps, the battles are the same.
    std::vector<std::string> a;
    std::vector<std::string> b;
    for (const std::string &line : TextLines(BattleText(*_engine)))
        if (!IsSpottedLine(line)) a.push_back(line);
    for (const std::string &line : TextLines(BattleText(replayed)))
        if (!IsSpottedLine(line)) b.push_back(line);
    EXPECT_EQ(a, b);
}

// ---- e-mail files

TEST_F(ModemFile, EmailFilesReadBackAsWritten)
{
    for (const bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered ? "enciphered" : "plain");
        const EmailFile sample = Sample(enciphered);
        const std::string text = Written(sample);
        // rfind with position 0 can match only at the start, which makes this a test for the
        // prefix. The markers differ in one letter: PEMX for the enciphered form, PEM for the
        // plain one.
        EXPECT_EQ(
            text.rfind(enciphered ? "----- PEMX Header -----\n" : "----- PEM Header -----\n", 0),
            0u);
        EXPECT_EQ(text.find("----- PEM Middle -----\n") != std::string::npos, true);
        // The marker has 23 characters and its line end makes 24, so nothing may follow the
        // trailer.
        EXPECT_EQ(text.substr(text.size() - 24), "----- PEM Trailer -----\n");
        // Only the plain form shows the battle as it is.
        EXPECT_EQ(text.find(TextLines(sample._battle)[1]) != std::string::npos, !enciphered);
        EmailFile read;
        ASSERT_TRUE(ReadText(text, read)) << read._battle;
        EXPECT_EQ(read._enciphered, enciphered);
        EXPECT_EQ(read._header, sample._header);
        EXPECT_EQ(read._battle, sample._battle);
        EXPECT_EQ(read._log, sample._log);
        if (enciphered) {
            // A line that is already a hash is stored unchanged. Hashing it a second time would
            // lock out the player who knows the password.
            EXPECT_EQ(read._passwords[0], sample._passwords[0]);
            // The legacy line was written back as a hash.
            EXPECT_TRUE(modem::IsPasswordHash(read._passwords[1]));
            EXPECT_TRUE(modem::CheckPassword(read._passwords[1], "legacy pass"));
        }
        // The log's records come back one by one.
        std::istringstream log(read._log);
        std::string record;
        ASSERT_EQ(modem::ReadRecord(log, record), RecordRead::Record);
        EXPECT_EQ(record.front(), 's');
    }
}

TEST_F(ModemFile, LinesEndingInCarriageReturnsReadBackWhole)
{
    for (const bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered ? "enciphered" : "plain");
        EmailFile sample = Sample(enciphered);
        // These carriage returns belong to the text: two after the x, then a line that holds
        // nothing but one. A reader that took them for part of the line end would lose them.
        sample._log += "x\r\r\n\r\n";
        sample._battle += "end\r\n";
        EmailFile read;
        ASSERT_TRUE(ReadText(Written(sample), read));
        EXPECT_EQ(read._battle, sample._battle);
        EXPECT_EQ(read._log, sample._log);
        // Written again, the file reads the same once more.
        EmailFile again;
        // The second round catches a form that gains or loses a carriage return each time the file
        // is written.
        ASSERT_TRUE(ReadText(Written(read), again));
        EXPECT_EQ(again._log, sample._log);
    }
}

TEST_F(ModemFile, TheHeaderNamesWhoOpensTheFileNext)
{
    // The writer still acts: its own side, the opponent's bid first.
    EXPECT_EQ(modem::EmailHeaderFor(true, 1, 2, 4), (modem::EmailHeader{0, 1, 4, 2}));
    // The turn passes: the other side, the writer's bid first, none second.
    EXPECT_EQ(modem::EmailHeaderFor(false, 1, 2, 4), (modem::EmailHeader{1, 0, 2, -1}));
    // Side 0 passes the turn without a bid of its own, so the first bid is -1. The opponent's 3 is
    // dropped, as the second bid is -1 whenever the turn passes.
    EXPECT_EQ(modem::EmailHeaderFor(false, 0, -1, 3), (modem::EmailHeader{1, 1, -1, -1}));
}

TEST_F(ModemFile, HeaderLinesAsTheyRead)
{
    const struct
    {
        const char *_header;
        EmailFault _fault;
        modem::EmailHeader _read;
    } rows[] = {
        {"1 0 2 3", EmailFault::None, {1, 0, 2, 3}},
        {"0 1", EmailFault::None, {0, 1, -1, -1}},
        {"0 1 4", EmailFault::None, {0, 1, 4, -1}},
        {"1", EmailFault::Header, {}},
        {"", EmailFault::Header, {}},
        {"x 1", EmailFault::Header, {}},
        {"0 2", EmailFault::Data, {}},
        {"0 1 5", EmailFault::Data, {}},
        {"0 1 x", EmailFault::Data, {}},
        {"0 1 2 3 4", EmailFault::Data, {}},
    };
    // Two numbers are required and up to two bids may follow, with -1 filled in for those left
    // out. Fewer than two numbers is a Header fault. Once both are read, anything else wrong is a
    // Data fault: a side of 2, a bid of 5, a word, or a fifth value.
    for (const auto &row : rows) {
        SCOPED_TRACE(row._header);
        const std::string text = std::string("----- PEM Header -----\n") + row._header +
                                 "\nbattle\n----- PEM Middle -----\n----- PEM Trailer -----\n";
        EmailFile read;
        const modem::EmailRead result = ReadText(text, read);
        EXPECT_EQ(result._fault, row._fault) << result._why;
        if (row._fault == EmailFault::None) {
            EXPECT_EQ(read._header, row._read);
        } else {
            EXPECT_EQ(result._line, 2);
        }
    }
}

TEST_F(ModemFile, TextBeforeTheMarkerIsSkippedAndNoMarkerFailsAtTheHeader)
{
    const std::string text = Written(Sample(false));
    EmailFile read;
    // Text saved from a mail program has its own lines in front, here with carriage returns, and
    // the reader has to search past them for the marker.
    EXPECT_TRUE(ReadText("From: a friend\r\nSubject: my turn\r\n\r\n" + text, read));
    EXPECT_EQ(read._battle, BattleText(*_engine));
    const modem::EmailRead none = ReadText("From: a friend\nno battle here\n", read);
    EXPECT_EQ(none._fault, EmailFault::Header);
    // The text has two lines, and the fault names the line after them, where the marker was still
    // awaited.
    EXPECT_EQ(none._line, 3);
}

TEST_F(ModemFile, TheMarkerAloneDecidesTheForm)
{
    // A file marked enciphered is deciphered whatever the reader would write itself, and a plain
    // one is never deciphered.
    EmailFile read;
    ASSERT_TRUE(ReadText(Written(Sample(true)), read));
    EXPECT_TRUE(read._enciphered);
    ASSERT_TRUE(ReadText(Written(Sample(false)), read));
    EXPECT_FALSE(read._enciphered);
    EXPECT_EQ(read._battle, BattleText(*_engine));
    // Deciphered with another key, the enciphered lines are not the battle.
    EmailFile other;
    const modem::EmailRead wrong = ReadText(Written(Sample(true)), other, "another key");
    // Lines deciphered with the wrong key may be refused as malformed or may happen to pass as
    // text, so either result is accepted, but never the true battle.
    EXPECT_TRUE(!wrong || other._battle != BattleText(*_engine));
}

TEST_F(ModemFile, TheKeyPositionRunsOnFromLineToLine)
{
    const EmailFile sample = Sample(true);
    const std::vector<std::string> stored = TextLines(Written(sample));
    const std::vector<std::string> battle = TextLines(sample._battle);
    // Lines 1 marker, 2 and 3 passwords, 4 header, then the battle.
    ASSERT_GT(stored.size(), 4 + battle.size());
    int fresh_matches = 0;
    // Deciphers each stored battle line on its own with a cipher set back to the start of the key.
    // If the writer did the same for each line, every line would match.
    for (size_t i = 0; i < battle.size(); ++i) {
        TextCipher fresh;
        fresh.SetKey(std::string(modem::DefaultEmailKey).c_str());
        // Index 4 is the fifth stored line, the first of the battle. Decode works in place, so it
        // is given a copy.
        std::string line = stored[4 + i];
        fresh.Decode(line.data());
        if (line == battle[i]) ++fresh_matches;
    }
    // A line may match by chance when the key position happens to be back at its start, so the
    // test asks for fewer than half and not for none.
    EXPECT_LT(fresh_matches, static_cast<int>(battle.size()) / 2);
}

TEST_F(ModemFile, TheSeedIsTheSumOfTheStoredBattleCharacters)
{
    // "AB" and "c" as stored: 65 + 66 + 99; line ends and the markers do not count; a byte from
    // 0x80 up counts negative.
    const std::string hand = "----- PEM Header -----\n0 0\nAB\r\nc\n----- PEM Middle -----\nxyz\n"
                             "----- PEM Trailer -----\n";
    EmailFile read;
    ASSERT_TRUE(ReadText(hand, read));
    // The sum is 230. The header's digits, the carriage return and the log's "xyz" are left out.
    EXPECT_EQ(read._seed, 65 + 66 + 99);
    ASSERT_TRUE(ReadText("----- PEM Header -----\n0 0\nA\xE9\n----- PEM Middle -----\n"
                         "----- PEM Trailer -----\n",
                         read));
    // 0xE9 is 233 unsigned but -23 as a signed char, so the sum is 65 - 23 = 42. Reading the byte
    // as unsigned would give 298, and computers whose plain char differs in sign would get
    // different seeds.
    EXPECT_EQ(read._seed, 65 + static_cast<signed char>('\xE9'));
    // Enciphered, the sum is of the stored characters, not the deciphered ones.
    const std::string text = Written(Sample(true));
    EmailFile first;
    EmailFile second;
    ASSERT_TRUE(ReadText(text, first));
    ASSERT_TRUE(ReadText(text, second));
    EXPECT_EQ(first._seed, second._seed);
    std::vector<std::string> lines = TextLines(text);
    lines[6][0] = lines[6][0] == 'a' ? 'b' : 'a';
    EmailFile changed;
    ASSERT_TRUE(ReadText(Join(lines), changed));
    EXPECT_NE(changed._seed, first._seed);
}

TEST_F(ModemFile, AFileCutShortChangesNothing)
{
    const std::vector<std::string> lines = TextLines(Written(Sample(true)));
    EmailFile kept;
    kept._header = modem::EmailHeader{0, 1, 2, 2};
    kept._battle = "kept battle\n";
    kept._log = "kept log|\n";
    kept._passwords = {"one", "two"};
    // Tries the cut after each line in turn, starting with no lines at all. Writing cut + 1 on the
    // left avoids subtracting from an unsigned size.
    for (size_t cut = 0; cut + 1 < lines.size(); ++cut) {
        SCOPED_TRACE(cut);
        EmailFile file = kept;
        const modem::EmailRead result =
            ReadText(Join(std::vector<std::string>(lines.begin(), lines.begin() + cut)), file);
        EXPECT_FALSE(result);
        EXPECT_EQ(result._line, static_cast<int>(cut) + 1);
        // The kept values differ from the sample's, so a reader that filled in fields before it
        // had seen the whole file would show here.
        EXPECT_EQ(file._header, kept._header);
        EXPECT_EQ(file._battle, kept._battle);
        EXPECT_EQ(file._log, kept._log);
        EXPECT_EQ(file._passwords, kept._passwords);
    }
}

TEST_F(ModemFile, LinesOfAnyLengthUpToTheCap)
{
    EmailFile sample = Sample(true);
    const std::string chat(20000, 'w');
    // The whole record is one line of more than 20000 characters, so neither writer nor reader may
    // work with a short fixed line buffer.
    sample._log += "mA report of " + chat + "|\n";
    EmailFile read;
    ASSERT_TRUE(ReadText(Written(sample), read));
    EXPECT_EQ(read._log, sample._log);
    std::string over = "----- PEM Header -----\n0 0\n";
    over += std::string(modem::MaxEmailLine + 1, 'x');
    over += "\n----- PEM Middle -----\n----- PEM Trailer -----\n";
    const modem::EmailRead result = ReadText(over, read);
    EXPECT_EQ(result._fault, EmailFault::Data);
    // The marker and the header come first, so the line over the cap is the third. Its length is
    // refused as Data, like other bad content.
    EXPECT_EQ(result._line, 3);
    // A NUL byte is no text.
    EXPECT_EQ(ReadText(std::string("----- PEM Header -----\n0 0\na\0b\n", 28) +
                           "----- PEM Middle -----\n----- PEM Trailer -----\n",
                       read)
                  ._fault,
              EmailFault::Data);
}

TEST_F(ModemFile, PasswordsAreStoredHashedAndLegacyLinesStillCount)
{
    const std::string hash = modem::HashPassword("north star", TestIterations);
    EXPECT_TRUE(modem::IsPasswordHash(hash));
    EXPECT_EQ(hash.find("north"), std::string::npos);
    EXPECT_NE(modem::HashPassword("north star", TestIterations), hash); // a fresh salt each time
    const struct
    {
        const char *_name;
        std::string _stored;
        const char *_typed;
        bool _accepted;
    } rows[] = {
        {"hash, right", hash, "north star", true},
        {"hash, wrong", hash, "north stars", false},
        {"hash, empty", hash, "", false},
        {"legacy, right", "pass word", "pass word", true},
        {"legacy, wrong", "pass word", "pass wore", false},
        {"legacy, longer", "pass", "pass word", false},
    };
    // CheckPassword takes either stored form. The row with the longer entry, "pass word" against a
    // stored "pass", guards against a comparison that stops at the end of the stored text.
    for (const auto &row : rows)
        EXPECT_EQ(modem::CheckPassword(row._stored, row._typed), row._accepted) << row._name;
    // Written and read back, both forms still answer; the file never holds the password.
    EmailFile sample = Sample(true);
    sample._passwords = {hash, "pass word"};
    const std::string text = Written(sample);
    EXPECT_EQ(text.find("north star"), std::string::npos);
    EXPECT_EQ(text.find("pass word"), std::string::npos);
    EmailFile read;
    ASSERT_TRUE(ReadText(text, read));
    EXPECT_TRUE(modem::CheckPassword(read._passwords[0], "north star"));
    EXPECT_TRUE(modem::CheckPassword(read._passwords[1], "pass word"));
    EXPECT_FALSE(modem::CheckPassword(read._passwords[1], "pass wore"));
    // The file text is enciphered, so not finding the password there proves little. These lines
    // are deciphered, and they must hold only the hash.
    for (const std::string &line : read._passwords)
        EXPECT_EQ(line.find("pass word"), std::string::npos);
    // A file of before: the password lines hold the passwords themselves.
    EmailFile legacy;
    ASSERT_TRUE(ReadText(LegacyFile("old union", "old rebel", "0 1", "battle line"), legacy));
    // Reading leaves an old password line as it is; the hash is made when the file is next
    // written.
    EXPECT_EQ(legacy._passwords[0], "old union");
    EXPECT_TRUE(modem::CheckPassword(legacy._passwords[0], "old union"));
    EXPECT_FALSE(modem::CheckPassword(legacy._passwords[1], "old union"));
    EXPECT_EQ(legacy._battle, "battle line\n");
    // Written again, it holds hashes only.
    const std::string again = Written(legacy);
    EXPECT_EQ(again.find("old union"), std::string::npos);
    ASSERT_TRUE(ReadText(again, read));
    EXPECT_TRUE(modem::IsPasswordHash(read._passwords[0]));
    EXPECT_TRUE(modem::CheckPassword(read._passwords[1], "old rebel"));
}

TEST_F(ModemFile, MalformedPasswordLinesRefuseTheFile)
{
    const std::string good = modem::HashPassword("x", TestIterations);
    // Each line breaks one rule of the stored form. The last number, 99999999999, does not fit in
    // 32 bits, so reading it must end in a refusal and not wrap round to a small count.
    const std::vector<std::string> bad = {
        std::string(modem::PasswordMark) + "100$00$00",    // too few rounds, short parts
        good.substr(0, good.size() - 1),                   // cut hash
        std::string(30, 'p'),                              // a legacy line over 29 characters
        std::string(modem::PasswordMark) + "99999999999$", // rounds beyond the cap
    };
    for (const std::string &line : bad) {
        SCOPED_TRACE(line);
        EmailFile read;
        const modem::EmailRead result = ReadText(LegacyFile(line.c_str(), "", "0 0", "b"), read);
        EXPECT_EQ(result._fault, EmailFault::Data);
        EXPECT_EQ(result._line, 2);
    }
    std::array<std::string, 2> passwords{"typed", ""};
    modem::HashLegacyPasswords(passwords);
    EXPECT_TRUE(modem::IsPasswordHash(passwords[0]));
    // An empty password stays empty. Hashing it would turn a side without a password into one that
    // seems to have one.
    EXPECT_TRUE(passwords[1].empty());
}

// ---- network-game saves

TEST_F(ModemFile, NetworkSavesReadBackWithTheirKey)
{
    std::ostringstream out;
    ASSERT_TRUE(modem::WriteNetworkSave(out, 1, *_engine, "shared key"));
    const std::string text = BattleText(*_engine);
    // The two extra bytes are the side's digit and its line end, so enciphering adds nothing to
    // the length.
    EXPECT_EQ(out.str().size(), text.size() + 2);
    EXPECT_EQ(out.str().find(TextLines(text)[1]), std::string::npos);
    Control read;
    int side = -1;
    std::istringstream in(out.str());
    ASSERT_TRUE(modem::ReadNetworkSave(in, "shared key", read, side));
    EXPECT_EQ(side, 1);
    EXPECT_EQ(BattleText(read), text);
    // Without a key the save is the plain text, and reads.
    std::ostringstream plain;
    ASSERT_TRUE(modem::WriteNetworkSave(plain, 0, *_engine, ""));
    EXPECT_EQ(plain.str(), "0\n" + text);
    Control plain_read;
    std::istringstream plain_in(plain.str());
    ASSERT_TRUE(modem::ReadNetworkSave(plain_in, "", plain_read, side));
    // The variable still held 1 from the first read, so 0 shows that it was set again.
    EXPECT_EQ(side, 0);
}

TEST_F(ModemFile, ABadNetworkSaveChangesNothing)
{
    std::ostringstream out;
    ASSERT_TRUE(modem::WriteNetworkSave(out, 1, *_engine, "shared key"));
    const std::string good = out.str();
    const std::string before = BattleText(*_engine);
    const std::string plain = "1\n" + before;
    std::string with_nul = plain;
    // The first two bytes are the side and its line end, so index 5 falls within the battle text.
    // The three damaged copies differ from the plain save in this byte alone.
    with_nul[5] = '\0';
    std::string with_del = plain;
    with_del[5] = '\x7F';
    std::string with_bell = plain;
    with_bell[5] = '\a';
    std::string cut = plain.substr(0, plain.size() / 2);
    const struct
    {
        const char *_name;
        std::string _bytes;
        const char *_key;
    } rows[] = {
        {"wrong key", good, "another key"},
        {"NUL byte", with_nul, ""},
        {"DEL byte", with_del, ""},
        {"bell", with_bell, ""},
        {"side 2", "2\n" + before, ""},
        {"no line end after the side", "1", ""},
        {"battle cut short", cut, ""},
        {"over the cap", std::string(modem::MaxNetworkSave + 1, ' '), ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row._name);
        std::istringstream in(row._bytes);
        // 7 is no side, so any write to the variable during a refused read would be seen.
        int side = 7;
        // Reads straight into the live battle, which must still give the same text afterwards. A
        // reader that loaded into it step by step would leave it half replaced, for example with
        // the save cut short.
        EXPECT_FALSE(modem::ReadNetworkSave(in, row._key, *_engine, side));
        EXPECT_EQ(side, 7);
        EXPECT_EQ(BattleText(*_engine), before);
    }
}

TEST_F(ModemFile, AnAccentedNameInASaveReadsBack)
{
    // Text in UTF-8: bytes from 0x80 up are part of it.
    _engine->_scenario_title = "Cr\xC3\xAAte de Lor\xC3\xA9";
    std::ostringstream out;
    ASSERT_TRUE(modem::WriteNetworkSave(out, 0, *_engine, "key"));
    Control read;
    int side = -1;
    std::istringstream in(out.str());
    // Where char is signed these bytes are negative, so a test for control characters that only
    // asks for values below a space would refuse the name. They must pass, while the bell, DEL and
    // NUL of the test above must not.
    ASSERT_TRUE(modem::ReadNetworkSave(in, "key", read, side));
    EXPECT_STREQ(read._scenario_title.Text(), "Cr\xC3\xAAte de Lor\xC3\xA9");
}

} // namespace
