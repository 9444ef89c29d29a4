// The record reader feeding the peer message applier, as a replay does, over the sample battle:
// arbitrary bytes are cut into records and each is applied in turn (an advance moves the phase on
// as the phase layer would). A refused record changes nothing and ends the replay; whatever was
// applied leaves a battle that reads back.
#include "tests/fuzz/ModemFuzzHome.h"
#include "zrk/ModemFile.h"
#include "zrk/ModemText.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

using fuzz_home::Check;

namespace {
// Enough records for a turn's worth of small ones; each may be a whole battle.
constexpr int MaxRecords = 32;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    modem_fuzz::MakeSampleBattle("replay-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
    auto engine = modem_fuzz::FreshSample();
    modem::View view;
    modem::Applier applier(*engine, view);
    modem::Receiver replaying;
    replaying._in_replay = true;
    std::string record;
    bool touched = false;
    for (int n = 0; n < MaxRecords; ++n) {
        const modem::RecordRead read = modem::ReadRecord(in, record);
        if (read == modem::RecordRead::TooLong) Check(record.size() >= modem::MaxRecordSize);
        if (read != modem::RecordRead::Record || record.empty()) break;
        Check(record.find('|') == std::string::npos);
        // Only the codes that touch the engine can change it.
        const bool engine_code = modem::IsBattleCode(record.front()) || record.front() == 'u';
        const std::string before = engine_code ? modem_fuzz::BattleText(*engine) : std::string();
        const modem::Applied applied = applier.Apply(record, replaying);
        if (applied._outcome == modem::Outcome::Reject) {
            if (engine_code) Check(modem_fuzz::BattleText(*engine) == before);
            break;
        }
        touched = touched || engine_code;
        if (applied._startup) replaying._side = applied._side;
        if (applied._advance && engine->Width() > 0) {
            if (engine->PhaseEndRecordsSides()) engine->SetSides();
            if (!engine->NextPhase()) break;
        }
    }
    if (touched) modem_fuzz::CheckReadsBack(*engine);
    return 0;
}
