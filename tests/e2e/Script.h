#pragma once
// The end-to-end driver's script: rules that answer dialogs, message boxes, password prompts and
// file dialogs, and actions to run on events. Parsing and rule choice only, without Qt, so that
// the choice of answers is tested on its own.

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace e2e {

// A line's words: blanks separate them, "..." keeps blanks inside one, '#' outside quotes starts
// a comment. False with an error text when a quote is left open.
bool SplitWords(const std::string &line, std::vector<std::string> &words, std::string &error);

struct DialogRule
{
    std::string _template;
    std::string _answer; // "ok", "cancel" or a number
    std::vector<std::pair<int, std::string>> _sets;
    std::string _shot;
    bool _once = false;
    bool _used = false;
};

struct BoxRule
{
    std::string _part;
    std::string _answer; // "yes", "no", "ok" or "cancel"
    std::string _shot;
    std::string _write; // the battle written here while the box is up
    bool _once = false;
    bool _used = false;
};

struct Action
{
    // command, shot, shotwin, shotscreen, shotshown, say, place, write, locate, current, quit
    std::string _verb;
    std::vector<std::string> _words; // the action's own words after the verb
};

enum class EventKind { Start, Phase, End, Title, Status, Log, Box, Readback, Chat, Shown, File };

struct EventRule
{
    EventKind _kind = EventKind::Start;
    int _turn = 0;     // phase events; the count of readback events
    int _phase = 0;    // phase events
    std::string _part; // title, status, log, box, chat and shown events; a file event's path
    std::vector<Action> _actions;
    bool _fired = false; // box events fire at every matching box, the others once

    // Whether this rule, not yet fired, answers that event: the same kind, the same phase or
    // read-back number, a text holding the part (title, status line, log line, box, the shown
    // window's name and class; for a file event, the very path of a file that has come to exist).
    bool Matches(EventKind kind, int turn, int phase, const std::string &text) const;
};

class Script
{
public:
    // Reads the whole text; each faulty line adds one error text (with its line number) and is
    // left out, the others stay.
    void Parse(const std::string &text);

    // The rule for the next showing of a dialog of that template: the first unused rule, the last
    // one repeating unless it holds "once". Null when none is left.
    DialogRule *NextDialogRule(const std::string &name);
    // The first rule whose part the box's text contains, skipping used "once" rules.
    BoxRule *MatchBox(const std::string &text);
    // The next queued answer; false when the queue is empty.
    bool NextPassword(std::string &password);
    bool NextFile(std::string &path);

    std::vector<EventRule> &Events() { return _events; }
    const std::vector<std::string> &Errors() const { return _errors; }

private:
    bool ParseLine(const std::vector<std::string> &words, std::string &error);
    bool ParseAction(const std::vector<std::string> &words, size_t &at, Action &action,
                     std::string &error);

    std::map<std::string, std::vector<DialogRule>> _dialogs;
    std::vector<BoxRule> _boxes;
    std::deque<std::string> _passwords;
    std::deque<std::string> _files;
    std::vector<EventRule> _events;
    std::vector<std::string> _errors;
};

} // namespace e2e
