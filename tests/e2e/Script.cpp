/*
 * Turns script text into rule lists and then picks from them as the driver asks. Parse cuts the
 * text into lines, SplitWords cuts a line into words, and ParseLine builds one rule from them,
 * handing an event's actions to ParseAction and, for "where", on to ParseWhere. ParseActions runs
 * the same action parser over a single line that belongs to no event. After parsing,
 * NextDialogRule, MatchBox, NextPassword and NextFile use up what was stored, so the order of
 * their calls decides the answers, while EventRule::Matches leaves its rule unchanged.
 */
#include "tests/e2e/Script.h"

#include <cstdlib>
#include <sstream>

namespace e2e {

namespace {

// Takes decimal digits with an optional leading '-', so "-460" passes while "+5", "1.5" and an
// empty word do not. The atoi calls here are made on words that passed this check, because atoi
// itself would turn a non-number into 0 without complaint.
bool IsNumber(const std::string &word)
{
    if (word.empty()) return false;
    size_t at = word[0] == '-' ? 1 : 0;
    // A lone "-" has no digit for the loop to reject and would otherwise count as a number.
    if (at == word.size()) return false;
    for (; at < word.size(); ++at)
        if (word[at] < '0' || word[at] > '9') return false;
    return true;
}

bool IsOneOf(const std::string &word, std::initializer_list<const char *> choices)
{
    for (const char *choice : choices)
        if (word == choice) return true;
    return false;
}

// "<turn>.<phase>", both numbers.
bool ParsePhase(const std::string &word, int &turn, int &phase)
{
    // Splits at the first dot: "2.3" gives turn 2 and phase 3, while "1.2.3" leaves "2.3" on the
    // right, which is no number. Both outputs stay untouched unless both halves pass.
    const size_t dot = word.find('.');
    if (dot == std::string::npos) return false;
    const std::string left = word.substr(0, dot);
    const std::string right = word.substr(dot + 1);
    if (!IsNumber(left) || !IsNumber(right)) return false;
    turn = std::atoi(left.c_str());
    phase = std::atoi(right.c_str());
    return true;
}

} // namespace

// Walks the line once with a single index. Quotes may open in the middle of a word, so 102="two
// words" becomes the one word 102=two words, and a bare "" gives an empty word rather than none.
// On an open quote the words found so far stay in the list, so callers must go by the result.
bool SplitWords(const std::string &line, std::vector<std::string> &words, std::string &error)
{
    words.clear();
    size_t at = 0;
    while (at < line.size()) {
        const char c = line[at];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++at;
            continue;
        }
        // Reached only between words, so a '#' inside a word, as in a#b, is an ordinary character.
        if (c == '#') break;
        // A word runs to the next blank outside quotes; quotes keep blanks and are dropped.
        std::string word;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r' &&
               line[at] != '\n') {
            if (line[at] == '"') {
                const size_t end = line.find('"', at + 1);
                if (end == std::string::npos) {
                    error = "unclosed quote";
                    return false;
                }
                // The length leaves out both quotes: for "ab" with the quotes at 0 and 3 it takes
                // 2 characters from position 1.
                word += line.substr(at + 1, end - at - 1);
                at = end + 1;
            } else {
                word += line[at++];
            }
        }
        words.push_back(word);
    }
    return true;
}

// Adds to the rules and errors already held, so a second call extends the script, with its line
// numbers starting again at 1.
void Script::Parse(const std::string &text)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before anything is skipped, so blank and comment lines keep the numbers in step
        // with the text. Such lines give no words and must not reach ParseLine, which reads the
        // first word unchecked.
        ++number;
        std::vector<std::string> words;
        std::string error;
        if (!SplitWords(line, words, error) || (!words.empty() && !ParseLine(words, error)))
            _errors.push_back("line " + std::to_string(number) + ": " + error);
    }
}

// Needs at least one word. Each branch builds its rule in a local and stores it as its last step,
// so a line that fails halfway leaves nothing behind.
bool Script::ParseLine(const std::vector<std::string> &words, std::string &error)
{
    const std::string &verb = words[0];
    if (verb == "dialog") {
        if (words.size() < 3) {
            error = "dialog needs a template and an answer";
            return false;
        }
        DialogRule rule;
        rule._template = words[1];
        rule._answer = words[2];
        if (!IsOneOf(rule._answer, {"ok", "cancel", "person"}) && !IsNumber(rule._answer)) {
            error = "dialog answer must be ok, cancel, person or a number: " + rule._answer;
            return false;
        }
        // The options after the answer may come in any order; "once", "shot" and <number>=<text>
        // are told apart word by word.
        for (size_t at = 3; at < words.size(); ++at) {
            const std::string &word = words[at];
            if (word == "once") {
                rule._once = true;
            } else if (word == "shot") {
                if (++at == words.size()) {
                    error = "shot needs a name";
                    return false;
                }
                // The index now stands on the shot's name, and the loop's own step moves past it,
                // so a shot named "once" is not read as an option.
                rule._shot = words[at];
            } else if (const size_t eq = word.find('=');
                       eq != std::string::npos && IsNumber(word.substr(0, eq))) {
                // Cut at the first '=': 101=abc gives 101 and "abc", any further '=' belongs to
                // the text, and 101= gives an empty text.
                rule._sets.emplace_back(std::atoi(word.substr(0, eq).c_str()), word.substr(eq + 1));
            } else {
                error = "unknown dialog word: " + word;
                return false;
            }
        }
        // Rules of one template keep their script order, which NextDialogRule relies on. The entry
        // is created together with its first rule, so no list in the map is empty.
        _dialogs[rule._template].push_back(rule);
        return true;
    }
    if (verb == "box") {
        if (words.size() < 3) {
            error = "box needs a text part and an answer";
            return false;
        }
        BoxRule rule;
        // An empty part is accepted here, unlike in events; since it is found in every text, such
        // a rule answers any box that gets as far as it.
        rule._part = words[1];
        rule._answer = words[2];
        if (!IsOneOf(rule._answer, {"yes", "no", "ok", "cancel", "person"})) {
            error = "box answer must be yes, no, ok, cancel or person: " + rule._answer;
            return false;
        }
        // "shot" or "write" as the last word has no name to take and falls through to the unknown
        // word error.
        for (size_t at = 3; at < words.size(); ++at) {
            if (words[at] == "once") {
                rule._once = true;
            } else if (words[at] == "shot" && at + 1 < words.size()) {
                rule._shot = words[++at];
            } else if (words[at] == "write" && at + 1 < words.size()) {
                rule._write = words[++at];
            } else {
                error = "unknown box word: " + words[at];
                return false;
            }
        }
        _boxes.push_back(rule);
        return true;
    }
    if (verb == "snapshots") {
        if (words.size() != 1) {
            error = "snapshots takes no words";
            return false;
        }
        _snapshots = true;
        return true;
    }
    if (verb == "password" || verb == "file") {
        if (words.size() != 2) {
            error = verb + " needs exactly one text (quote it when it holds blanks)";
            return false;
        }
        (verb == "password" ? _passwords : _files).push_back(words[1]);
        return true;
    }
    if (verb == "on") {
        if (words.size() < 2) {
            error = "on needs an event";
            return false;
        }
        EventRule event;
        // Where the actions begin: word 2 for start and end, word 3 for the kinds that carry a
        // phase, number or text of their own.
        size_t at = 2;
        const std::string &kind = words[1];
        if (kind == "start") {
            event._kind = EventKind::Start;
        } else if (kind == "end") {
            event._kind = EventKind::End;
        } else if (kind == "phase") {
            event._kind = EventKind::Phase;
            if (words.size() < 3 || !ParsePhase(words[2], event._turn, event._phase)) {
                error = "phase event needs <turn>.<phase>";
                return false;
            }
            at = 3;
        } else if (kind == "readback") {
            event._kind = EventKind::Readback;
            if (words.size() < 3 || !IsNumber(words[2])) {
                error = "readback event needs its number";
                return false;
            }
            // The read-back number shares the field that phase events use for their turn; Matches
            // compares it there.
            event._turn = std::atoi(words[2].c_str());
            at = 3;
        } else if (kind == "title" || kind == "status" || kind == "log" || kind == "box" ||
                   kind == "chat" || kind == "shown" || kind == "file") {
            event._kind = kind == "title"    ? EventKind::Title
                          : kind == "status" ? EventKind::Status
                          : kind == "log"    ? EventKind::Log
                          : kind == "box"    ? EventKind::Box
                          : kind == "chat"   ? EventKind::Chat
                          : kind == "file"   ? EventKind::File
                                             : EventKind::Shown;
            // An empty part would be found in every text, so the event would answer the first one
            // of its kind whatever it said.
            if (words.size() < 3 || words[2].empty()) {
                error = kind + " event needs a text part";
                return false;
            }
            event._part = words[2];
            at = 3;
        } else {
            error = "unknown event: " + kind;
            return false;
        }
        if (at == words.size()) {
            error = "event without actions";
            return false;
        }
        // ParseAction takes at least the verb and moves the index past all it used, so the loop
        // ends. One bad action drops the whole event, including the good actions before it.
        while (at < words.size()) {
            Action action;
            if (!ParseAction(words, at, action, error)) return false;
            // Only a shown event has a window of its own to grab.
            if (action._verb == "shotshown" && event._kind != EventKind::Shown) {
                error = "shotshown belongs to a shown event";
                return false;
            }
            event._actions.push_back(action);
        }
        _events.push_back(event);
        return true;
    }
    error = "unknown rule: " + verb;
    return false;
}

// Reads one action starting at the index, which must be inside the list, and leaves the index on
// the next verb. No separator stands between actions, so each verb has to know exactly how many
// words are its own.
bool Script::ParseAction(const std::vector<std::string> &words, size_t &at, Action &action,
                         std::string &error)
{
    action._verb = words[at++];
    auto take = [&](size_t count) {
        // Checked before copying, so a short line takes nothing. The words are taken whatever they
        // say: in "shot quit" the shot is named quit and no quit action follows.
        if (at + count > words.size()) {
            error = action._verb + " needs " + std::to_string(count) + " word(s)";
            return false;
        }
        for (size_t i = 0; i < count; ++i)
            action._words.push_back(words[at++]);
        return true;
    };
    if (action._verb == "command") {
        if (!take(1)) return false;
        if (!IsNumber(action._words[0])) {
            error = "command needs a number: " + action._words[0];
            return false;
        }
        // The one optional word: "command 202 alt shot p" gives the command the words 202 and alt,
        // then goes on with shot. Without this test, alt would be read as an unknown verb.
        if (at < words.size() && words[at] == "alt") action._words.push_back(words[at++]);
        return true;
    }
    if (action._verb == "shot" || action._verb == "shotscreen" || action._verb == "shotshown" ||
        action._verb == "shotmap" || action._verb == "write" || action._verb == "say")
        return take(1);
    if (action._verb == "redraw") return true;
    if (action._verb == "shotwin") return take(2);
    if (action._verb == "place") {
        if (!take(3)) return false;
        if (!IsNumber(action._words[1]) || !IsNumber(action._words[2])) {
            error =
                "place needs a position in pixels: " + action._words[1] + " " + action._words[2];
            return false;
        }
        return true;
    }
    if (action._verb == "mark") return take(1);
    if (action._verb == "count") {
        if (!take(2)) return false;
        if (!IsNumber(action._words[0]) || !IsNumber(action._words[1])) {
            error = "count needs a hex: " + action._words[0] + " " + action._words[1];
            return false;
        }
        return true;
    }
    if (action._verb == "find") {
        if (!take(1)) return false;
        if (!IsOneOf(action._words[0], {"move", "fire", "empty"})) {
            error = "find needs move, fire or empty: " + action._words[0];
            return false;
        }
        return true;
    }
    if (action._verb == "locate") {
        // "map" alone; the others name their button, menu, item or hex.
        if (!take(1)) return false;
        // A copy, not a reference: the further take calls append to the same vector, which may
        // move its strings.
        const std::string kind = action._words[0];
        if (kind == "map") return true;
        if (kind == "hex") {
            if (!take(2)) return false;
            if (!IsNumber(action._words[1]) || !IsNumber(action._words[2])) {
                error = "locate hex needs a column and a row";
                return false;
            }
            return true;
        }
        if (!IsOneOf(kind, {"button", "menu", "item"})) {
            error = "locate needs button, menu, item, hex or map: " + kind;
            return false;
        }
        if (!take(1)) return false;
        // A menu is named by its text, so the number check is left out for it.
        if (kind != "menu" && !IsNumber(action._words[1])) {
            error = "locate " + kind + " needs a command id: " + action._words[1];
            return false;
        }
        return true;
    }
    if (action._verb == "where") return ParseWhere(words, at, action, error);
    if (action._verb == "quit" || action._verb == "state" || action._verb == "current")
        return true;
    error = "unknown action: " + action._verb;
    return false;
}

// Driven by a table: a new kind of place needs a row there and a mention in the error text at the
// end. The kind is stored first, then its words, so "where row MultiDialog 101 1" holds row,
// MultiDialog, 101 and 1.
bool Script::ParseWhere(const std::vector<std::string> &words, size_t &at, Action &action,
                        std::string &error)
{
    // What is looked for, and how many words name it (numbers marked by true).
    struct Place
    {
        const char *_kind;
        // One entry per word that must follow, in order; the size is the word count, so main takes
        // none.
        std::vector<bool> _numbers;
    };
    static const Place Places[] = {
        {"hex", {true, true}},      {"box", {true}}, {"menu", {false}}, {"item", {false}},
        {"control", {false, true}}, {"main", {}},
        // A dialog's list row by its number, a dialog's tree item by a part of its text.
        {"row", {false, true, true}}, {"tree", {false, true, false}},
    };
    if (at == words.size()) {
        error = "where needs what it looks for";
        return false;
    }
    const std::string kind = words[at++];
    for (const Place &place : Places) {
        if (kind != place._kind) continue;
        action._words.push_back(kind);
        for (const bool number : place._numbers) {
            // The end test must come first, since it keeps the number check from reading past the
            // last word.
            if (at == words.size() || (number && !IsNumber(words[at]))) {
                error = "where " + kind + " needs " + std::to_string(place._numbers.size()) +
                        " word(s), numbers where it counts";
                return false;
            }
            action._words.push_back(words[at++]);
        }
        return true;
    }
    error = "where looks for hex, box, menu, item, control, row, tree or main: " + kind;
    return false;
}

// Appends to the caller's list without clearing it, and on failure the actions read before the bad
// one remain there. A blank or comment line succeeds and adds nothing.
bool Script::ParseActions(const std::string &line, std::vector<Action> &actions, std::string &error)
{
    std::vector<std::string> words;
    if (!SplitWords(line, words, error)) return false;
    size_t at = 0;
    while (at < words.size()) {
        Action action;
        if (!ParseAction(words, at, action, error)) return false;
        if (action._verb == "shotshown") {
            error = "shotshown belongs to a shown event";
            return false;
        }
        actions.push_back(action);
    }
    return true;
}

// Tests without marking: _fired is read here but set by whoever runs the actions. Numbers are
// ignored by the text kinds, and text by the numbered ones.
bool EventRule::Matches(EventKind kind, int turn, int phase, const std::string &text) const
{
    if (_fired || _kind != kind) return false;
    switch (kind) {
    case EventKind::Phase:
        return _turn == turn && _phase == phase;
    case EventKind::Readback:
        return _turn == turn;
    case EventKind::Title:
    case EventKind::Status:
    case EventKind::Log:
    case EventKind::Box:
    case EventKind::Chat:
    case EventKind::Shown:
        return text.find(_part) != std::string::npos;
    case EventKind::File:
        // Whole paths are compared, because a part would let keys/kp8 answer for keys/kp89.
        return text == _part;
    case EventKind::Start:
    case EventKind::End:
        return true;
    }
    return false;
}

// Changes the script: each call uses up one showing. With the rules "1" and "cancel" for a
// template, the calls give 1, cancel, cancel and so on. The pointer leads into the stored list, so
// parsing more rules for that template may invalidate it.
DialogRule *Script::NextDialogRule(const std::string &name)
{
    auto found = _dialogs.find(name);
    // Looked up with find, because operator[] would add an empty list for an unknown name and
    // back() below needs at least one rule.
    if (found == _dialogs.end()) return nullptr;
    std::vector<DialogRule> &rules = found->second;
    for (DialogRule &rule : rules)
        if (!rule._used) {
            rule._used = true;
            return &rule;
        }
    // All rules are used by now. "once" counts on the last rule alone, as the earlier ones do not
    // repeat anyway.
    DialogRule &last = rules.back();
    return last._once ? nullptr : &last;
}

// Script order decides, so a repeating rule hides any later rule whose part occurs in the same
// text; narrow or "once" rules have to stand before broad ones.
BoxRule *Script::MatchBox(const std::string &text)
{
    for (BoxRule &rule : _boxes) {
        if (rule._once && rule._used) continue;
        if (text.find(rule._part) == std::string::npos) continue;
        // Set for repeating rules too, but it bars a rule from matching again only together with
        // "once".
        rule._used = true;
        return &rule;
    }
    return nullptr;
}

// Hands out the passwords in script order, each a single time; once the queue is empty the
// caller's string is left as it was.
bool Script::NextPassword(std::string &password)
{
    if (_passwords.empty()) return false;
    password = _passwords.front();
    _passwords.pop_front();
    return true;
}

bool Script::NextFile(std::string &path)
{
    if (_files.empty()) return false;
    path = _files.front();
    _files.pop_front();
    return true;
}

} // namespace e2e
