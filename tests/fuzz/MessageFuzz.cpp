// The peer message applier on arbitrary texts over the sample battle. The first byte chooses the
// receiver (its side, same side as the host or not, replay, scrolling, objectives shown, its
// player id), the rest is the message. A refused message leaves the battle as it was; an applied
// one leaves a battle that reads back; every hex shown lies on the map; a shot or explosion leaves
// no fire hexes behind. Every message that parses also goes through the sender checks of network
// play, the sender chosen by the first byte among the host, a player of each side and a stranger;
// so do the words of phase ends, which also read back as they are written.
#include "tests/fuzz/ModemFuzzHome.h"
#include "zrk/ModemPlayerRules.h"
#include "zrk/ModemText.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

using fuzz_home::Check;

namespace {

class CheckingView : public modem::View
{
public:
    explicit CheckingView(const Control &engine)
        : _engine(engine)
    {}

    void RefreshHex(HexCoord hex) override { OnMap(hex); }
    void RedrawHex(HexCoord hex) override { OnMap(hex); }
    void ShowActionHex(HexCoord hex) override { OnMap(hex); }
    void RedrawLine(HexCoord from, HexCoord to) override
    {
        Check(from.IsNone() || _engine.IsOnMap(from._x, from._y));
        OnMap(to);
    }
    void FireEffects(const Item *item, DirectionSet, HexCoord from, HexCoord to) override
    {
        Check(item != nullptr);
        OnMap(from);
        OnMap(to);
    }
    void MeleeEffects(HexCoord hex) override { OnMap(hex); }
    void ExplosionEffects(HexCoord hex) override { OnMap(hex); }
    void ObjectiveChanged(HexCoord hex) override { OnMap(hex); }

private:
    void OnMap(HexCoord hex) const { Check(_engine.IsOnMap(hex._x, hex._y)); }

    const Control &_engine;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    modem_fuzz::MakeSampleBattle("message-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0) return 0;
    const std::uint8_t role = data[0];
    modem::Receiver receiver;
    receiver._side = role & 1;
    receiver._same_side_as_host = ((role >> 4) & 1) != 0;
    receiver._in_replay = ((role >> 5) & 1) != 0;
    receiver._scroll_to_enemy = ((role >> 6) & 1) != 0;
    receiver._shows_objectives = ((role >> 7) & 1) != 0;
    receiver._local_id = role;
    const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);

    // One engine serves every input until a message changes it: most inputs are refused.
    static std::unique_ptr<Control> engine;
    static bool changed = true;
    if (changed) engine = modem_fuzz::FreshSample();
    changed = false;
    CheckingView view(*engine);
    const bool flagged = _read_error;
    {
        // Host 1 and player 2 on the Union, Commander 3 and player 4 on the Confederacy.
        MultiPlayers players;
        for (unsigned id = 1; id <= 4; ++id)
            (void)players.Add("Player", id <= 2 ? 0 : 1, id, engine->_ob);
        modem::Message message;
        std::string error;
        if (modem::Parse(text, *engine, message, error)) {
            const unsigned sender = (role >> 1) & 7;
            const SenderCheck check = CheckSender(message, sender, 1, 1, players, *engine);
            Check((check._verdict == SenderVerdict::Accept) == check._reason.empty());
            const MaySend who = SenderRuleOf(message._code);
            if (sender == 1 && who == MaySend::Host) Check(check._verdict == SenderVerdict::Accept);
            // Nobody unlisted is heard but by his join.
            if (sender > 4 && modem::IsOperationCode(message._code) && who != MaySend::Joiner)
                Check(check._verdict == SenderVerdict::Reject);
            if (check._same_battle) Check(message._code == 's' && sender != 1);
        }
        // The words of phase ends: one that reads is written back as it was read, and its
        // sender check follows the table.
        modem::PhaseMark mark;
        if (modem::ParsePhaseEnded(text, mark)) {
            modem::PhaseMark again;
            Check(modem::ParsePhaseEnded(modem::PhaseEndedText(mark), again) && again == mark);
        }
        modem::PhaseEndedWithout word;
        if (modem::ParsePhaseEndedWithout(text, word)) {
            modem::PhaseEndedWithout again;
            Check(modem::ParsePhaseEndedWithout(modem::PhaseEndedWithoutText(word), again) &&
                  again == word && word._player != 0);
        }
        if (!text.empty()) {
            const unsigned sender = (role >> 1) & 7;
            const SenderCheck check = CheckPhaseWord(text.front(), sender, 1, 2, players);
            Check((check._verdict == SenderVerdict::Accept) == check._reason.empty());
            if (check._verdict == SenderVerdict::Accept)
                Check(sender >= 1 && sender <= 4 && sender != 2 &&
                      (sender == 1 || text.front() == modem::PhaseEndedCode));
        }
        _read_error = flagged;
    }
    const modem::Applied applied = modem::Applier(*engine, view).Apply(text, receiver);
    Check(_read_error == flagged);
    if (applied._outcome == modem::Outcome::Reject) {
        Check(modem_fuzz::BattleText(*engine) == modem_fuzz::SampleText());
        Check(!applied._modified && !applied._startup && applied._side == -1);
        return 0;
    }
    const char code = text.empty() ? '\0' : text.front();
    changed = modem::IsBattleCode(code) || code == 'u';
    if (!changed) return 0;
    if (code == 'f' || code == 'D') Check(engine->_fire_from.IsNone() && engine->_fire_to.IsNone());
    if (applied._startup) Check(applied._side == 0 || applied._side == 1);
    modem_fuzz::CheckReadsBack(*engine);
    return 0;
}
