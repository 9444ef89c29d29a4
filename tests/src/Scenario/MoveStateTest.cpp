// The unit state commands: every command's refusals in check order, each leaving the battle as it
// was, and what the commands do when they succeed.

#include "tests/src/Scenario/MoveFixture.h"

#include <functional>
#include <random>

namespace {

using Command = String (Move::*)(int, int, const int *, int);

// One refusal: a command, the situation it meets and the exact text it must answer with. The
// situation is built in a fresh battle, and the returned positions go to the command at hex (2,4).
struct StateCase
{
    // Also the suffix of the generated test's name, so it must be unique in the table and made of
    // characters that GoogleTest accepts in a name.
    const char *_name;
    Command _command;
    // Builds the situation and returns the selection in hex (2,4).
    std::function<std::vector<int>(TestBattle &)> _setup;
    const char *_text;
};

// One line regiment of the side to move in (2,4), facing Up, with extra flags.
std::vector<int> Regiment(TestBattle &b, unsigned flags = 0, int strength = 500)
{
    // The selection {1} fits only if the hex was empty before. A setup that needs further counters
    // in the hex places them itself and returns its own positions.
    b.Infantry(0, 2, 4, strength, DirectionUp, flags);
    return {1};
}

// The hex holds a regiment of the side to move, so the refusal comes from the empty selection and
// not from an empty hex.
std::vector<int> Nothing(TestBattle &b)
{
    b.Infantry(0, 2, 4);
    return {};
}

// The fixture gives the move to side 0, which makes this otherwise ordinary regiment a foreign
// one.
std::vector<int> Enemy(TestBattle &b)
{
    b.Infantry(1, 2, 4);
    return {1};
}

// The regiment belongs to the side to move, so the side check has nothing to object to. For
// recrewing it also shows the order of checks: this selection has no battery, yet the phase is
// what gets refused.
std::vector<int> OutOfPhase(TestBattle &b)
{
    b.SetPhase(2);
    return Regiment(b);
}

// A battery of the given flags with a crew regiment of the given strength, battery on top.
std::vector<int> Battery(TestBattle &b, unsigned gun_flags, int crew, unsigned crew_flags = 0,
                         int arm = ArmArtillery)
{
    // The tests rely on this order: the guns are reached through Head() and the crew through its
    // _next, matching positions 1 and 2. Strength counts guns here, four of them, and men for the
    // crew.
    b.Place(b.NewUnit(0, arm, 4), 2, 4, DirectionUp, gun_flags);
    b.Infantry(0, 2, 4, crew, DirectionUp, crew_flags);
    return {1, 2};
}

// GoogleTest finds this overload by argument lookup and prints the case's name on failure. Without
// it the parameter would be shown as raw bytes.
void PrintTo(const StateCase &c, std::ostream *out)
{
    *out << c._name;
}

// Many rows also set the flag of a later check, so that the earlier check has to win. TurnUncrewed
// carries CounterOverrun too, for example, and must still get the uncrewed text. When the order of
// checks in a command changes, these rows are the ones that fail.
const std::vector<StateCase> &StateRefusals()
{
    using M = Move;
    // Built once, on the first call, and then shared by reference.
    static const std::vector<StateCase> cases = {
        // Facing.
        {"TurnNone", &M::TurnClockwiseCommand, Nothing,
         "No units have been selected to change facing"},
        {"AboutFaceNone", &M::AboutFaceCommand, Nothing,
         "No units have been selected to about face"},
        {"TurnPhase", &M::TurnClockwiseCommand, OutOfPhase,
         "Units can change facing only in their Movement Phase"},
        {"TurnSide", &M::TurnCounterclockwiseCommand, Enemy,
         "Cannot change facing of units from other side"},
        {"TurnUncrewed", &M::TurnClockwiseCommand,
         [](TestBattle &b) { return Regiment(b, CounterUncrewed | CounterOverrun); },
         "Uncrewed artillery cannot change facing"},
        {"TurnOverrun", &M::TurnClockwiseCommand,
         [](TestBattle &b) {
             // Both sides share the hex. The enemy guns are uncrewed as well as overrun, like the
             // regiment in the row above, but as part of a selection with a friendly regiment they
             // must get the overrun text, not the uncrewed or the other-side one.
             b.Infantry(0, 2, 4);
             b.Place(b.NewUnit(1, ArmArtillery, 4), 2, 4, DirectionUp,
                     CounterUncrewed | CounterOverrun);
             return std::vector<int>{1, 2};
         },
         "Overrun artillery cannot change facing"},
        {"TurnWorks", &M::TurnClockwiseCommand,
         [](TestBattle &b) { return Regiment(b, CounterBuildingWorks | CounterRepairingBridge); },
         "Entrenching units cannot change facing"},
        {"TurnRepair", &M::TurnClockwiseCommand,
         [](TestBattle &b) { return Regiment(b, CounterRepairingBridge | CounterEmplaced); },
         "Units repairing bridges cannot change facing"},
        {"TurnEmplaced", &M::AboutFaceCommand,
         [](TestBattle &b) { return Regiment(b, CounterEmplaced); },
         "Emplaced units cannot turn or move"},
        {"TurnAllowance", &M::AboutFaceCommand,
         [](TestBattle &b) {
             // An about-face at 7 points cannot fit the infantry allowance of 6. The unit has
             // fired as well, so the row also fixes that the allowance is checked before the fired
             // flag.
             b._pdata._about_face_cost[0] = 7;
             return Regiment(b, CounterFired);
         },
         "Movement allowance exceeded"},
        {"TurnFired", &M::TurnClockwiseCommand,
         [](TestBattle &b) { return Regiment(b, CounterFired | CounterMeleed); },
         "Unit that has fired cannot move"},
        {"TurnMeleed", &M::TurnClockwiseCommand,
         [](TestBattle &b) { return Regiment(b, CounterMeleed); },
         "Unit that has meleed cannot move"},
        // Formation.
        {"FormationNone", &M::ChangeFormationCommand, Nothing,
         "No units have been selected to change formation"},
        {"FormationPhase", &M::ChangeFormationCommand, OutOfPhase,
         "Cannot change formation of units unless in Movement Phase"},
        {"FormationSide", &M::ChangeFormationCommand, Enemy,
         "Cannot change formation of units from other side"},
        {"FormationRouted", &M::ChangeFormationCommand,
         [](TestBattle &b) { return Regiment(b, CounterRouted); },
         "Cannot change formation of routed unit"},
        {"FormationUncrewed", &M::ChangeFormationCommand,
         [](TestBattle &b) { return Battery(b, CounterUncrewed, 500); },
         "Uncrewed artillery cannot change formation"},
        {"FormationInfantryMoved", &M::ChangeFormationCommand,
         [](TestBattle &b) {
             // This text depends on the option: FormationAllowance below also has infantry that
             // has spent points, but without the option it gets the allowance text.
             b._options |= OptionPlayInPhases;
             // Infantry returns a reference to the counter as it stands in the stack, so the
             // assignment changes the unit on the map and not a copy.
             b.Infantry(0, 2, 4)._movement_used = 1;
             return std::vector<int>{1};
         },
         "Infantry can only change formation at beginning of move"},
        {"FormationWagon", &M::ChangeFormationCommand,
         [](TestBattle &b) {
             b.Place(b.NewWagon(0, 10), 2, 4);
             return std::vector<int>{1};
         },
         "Supply wagons cannot change formation"},
        {"FormationGunboat", &M::ChangeFormationCommand,
         [](TestBattle &b) {
             b.Place(b.NewGunboat(0), 2, 4);
             return std::vector<int>{1};
         },
         "Gunboats cannot change formation"},
        {"FormationOnBridge", &M::ChangeFormationCommand,
         [](TestBattle &b) {
             // Water under the unit is enough for the command to treat it as standing on a bridge;
             // no entry in _bridges is needed.
             b.SetTerrain(2, 4, TerrainWater);
             return Regiment(b);
         },
         "Cannot change formation on bridges"},
        {"FormationWorks", &M::ChangeFormationCommand,
         [](TestBattle &b) { return Regiment(b, CounterBuildingWorks); },
         "Entrenching units cannot change formation"},
        {"FormationRepair", &M::ChangeFormationCommand,
         [](TestBattle &b) { return Regiment(b, CounterRepairingBridge); },
         "Units repairing bridges cannot change formation"},
        {"FormationEmplaced", &M::ChangeFormationCommand,
         [](TestBattle &b) { return Regiment(b, CounterEmplaced); },
         "Emplaced units cannot turn or move"},
        {"FormationInsideForest", &M::ChangeFormationCommand,
         [](TestBattle &b) {
             b._options |= Move::OptionNoUnlimberInside;
             // Covers the nine hexes from (1,3) to (3,5), which takes in (2,4) and its six
             // neighbours. The battery is thus deep inside the forest and not at its edge.
             for (int x = 1; x <= 3; ++x) {
                 for (int y = 3; y <= 5; ++y)
                     b.SetTerrain(x, y, TerrainForest);
             }
             // The column flag stands for limbered guns, so the formation change asked for here
             // would unlimber them.
             b.Place(b.NewUnit(0, ArmArtillery, 4), 2, 4, DirectionUp, CounterColumn);
             return std::vector<int>{1};
         },
         "Artillery cannot unlimber within forests and towns"},
        {"FormationAllowance", &M::ChangeFormationCommand,
         [](TestBattle &b) {
             // 5 points spent plus the formation cost of 2 makes 7, one more than the allowance of
             // 6.
             b.Infantry(0, 2, 4)._movement_used = 5;
             return std::vector<int>{1};
         },
         "Movement allowance exceeded"},
        {"FormationFired", &M::ChangeFormationCommand,
         [](TestBattle &b) { return Regiment(b, CounterFired); },
         "Unit that has fired cannot move"},
        {"FormationMeleed", &M::ChangeFormationCommand,
         [](TestBattle &b) { return Regiment(b, CounterMeleed); },
         "Unit that has meleed cannot move"},
        // Works.
        {"EntrenchNone", &M::MakeEntrenchmentsCommand, Nothing,
         "No units have been selected to entrench"},
        {"EntrenchPhase", &M::MakeEntrenchmentsCommand, OutOfPhase,
         "Can only start or stop entrenching in Movement Phase"},
        {"EntrenchSide", &M::MakeEntrenchmentsCommand, Enemy,
         "Cannot entrench with units from other side"},
        {"EntrenchArtillery", &M::MakeEntrenchmentsCommand,
         [](TestBattle &b) {
             b.Place(b.NewUnit(0, ArmArtillery, 4), 2, 4);
             return std::vector<int>{1};
         },
         "Only infantry and cavalry can entrench"},
        {"EntrenchLeader", &M::MakeEntrenchmentsCommand,
         [](TestBattle &b) {
             // The regiment could entrench by itself. The leader beside it makes the whole
             // selection fail, unlike in a turn, where leaders go along free.
             b.Infantry(0, 2, 4);
             b.Place(b.NewLeader(0), 2, 4);
             return std::vector<int>{1, 2};
         },
         "Only infantry and cavalry can entrench"},
        {"EntrenchDisrupted", &M::MakeEntrenchmentsCommand,
         [](TestBattle &b) { return Regiment(b, CounterDisrupted); },
         "Disrupted and routed units cannot entrench"},
        {"EntrenchMoved", &M::MakeEntrenchmentsCommand,
         [](TestBattle &b) {
             // A single point of the 6 is enough to count as having moved.
             b.Infantry(0, 2, 4)._movement_used = 1;
             return std::vector<int>{1};
         },
         "Units that have moved cannot entrench"},
        {"EntrenchBreastworksExist", &M::MakeEntrenchmentsCommand,
         [](TestBattle &b) {
             // The works lie on the hexside Up, which is also where the regiment faces. A unit in
             // line builds breastworks on its facing side.
             b.SetBreastworks(2, 4, DirectionSet(DirectionUp));
             return Regiment(b);
         },
         "Breastworks already exist on facing side"},
        {"EntrenchNoBreastworks", &M::MakeEntrenchmentsCommand,
         [](TestBattle &b) {
             // Zero in the parameter table means that the scenario does not allow this kind of
             // work.
             b._pdata._breastworks_building = 0;
             return Regiment(b);
         },
         "Breastworks cannot be constructed in this scenario"},
        {"EntrenchTrenchExists", &M::MakeEntrenchmentsCommand,
         [](TestBattle &b) {
             // In column the same command is about a trench instead of breastworks. A trench
             // belongs to the whole hex, so the facing plays no part in this refusal.
             b.SetHexFlags(2, 4, HexTrench);
             return Regiment(b, CounterColumn);
         },
         "Trenches already exist in hex"},
        {"EntrenchNoTrenches", &M::MakeEntrenchmentsCommand,
         [](TestBattle &b) {
             b._pdata._trench_construction = 0;
             return Regiment(b, CounterColumn);
         },
         "Trenches cannot be constructed in this scenario"},
        {"EntrenchFired", &M::MakeEntrenchmentsCommand,
         [](TestBattle &b) { return Regiment(b, CounterFired); },
         "Unit that has fired cannot move"},
        {"EntrenchMeleed", &M::MakeEntrenchmentsCommand,
         [](TestBattle &b) { return Regiment(b, CounterMeleed); },
         "Unit that has meleed cannot move"},
        // Bridge repair.
        {"RepairNone", &M::RepairBridgeCommand, Nothing,
         "No units have been selected to repair bridges"},
        {"RepairPhase", &M::RepairBridgeCommand, OutOfPhase,
         "Can only start or stop repairs in Movement Phase"},
        {"RepairSide", &M::RepairBridgeCommand, Enemy,
         "Cannot repair bridges with units from other side"},
        {"RepairRuleOff", &M::RepairBridgeCommand,
         [](TestBattle &b) { return Regiment(b, CounterColumn); },
         "Optional bridge repair rule not selected"},
        {"RepairNotInScenario", &M::RepairBridgeCommand,
         [](TestBattle &b) {
             // With the option on, the check moves on to the scenario's table, where 0 rules
             // repairs out. The rows below leave this field alone and get past the check.
             b._options |= OptionBridgeRules;
             b._pdata._bridge_repair = 0;
             return Regiment(b, CounterColumn);
         },
         "Bridges cannot be repaired in this scenario"},
        {"RepairInLine", &M::RepairBridgeCommand,
         [](TestBattle &b) {
             // The bridge rules are on and the unit is fresh, but Regiment without the column flag
             // stands in line.
             b._options |= OptionBridgeRules;
             return Regiment(b);
         },
         "Only infantry and cavalry in column can repair bridges"},
        {"RepairDisrupted", &M::RepairBridgeCommand,
         [](TestBattle &b) {
             b._options |= OptionBridgeRules;
             return Regiment(b, CounterColumn | CounterDisrupted);
         },
         "Disrupted and routed units cannot repair bridges"},
        {"RepairMoved", &M::RepairBridgeCommand,
         [](TestBattle &b) {
             b._options |= OptionBridgeRules;
             // The regiment is in column and in good order, so the 2 points spent are what stops
             // it.
             b.Infantry(0, 2, 4, 500, DirectionUp, CounterColumn)._movement_used = 2;
             return std::vector<int>{1};
         },
         "Units that have moved cannot repair bridges"},
        {"RepairNoBridge", &M::RepairBridgeCommand,
         [](TestBattle &b) {
             b._options |= OptionBridgeRules;
             // A bridge across the hex's other sides does not count.
             b._bridges[2][3] = Bridge{DirectionSet(DirectionUpLeft | DirectionDownRight), 50};
             return Regiment(b, CounterColumn);
         },
         "No repairable bridge exists in direction unit is facing"},
        {"RepairWholeBridge", &M::RepairBridgeCommand,
         [](TestBattle &b) {
             // The bridge in the next hex runs Up and Down, in line with the unit's facing, so
             // direction is not the obstacle. Its value of 200 counts as whole, while the 50 in
             // the row below can be repaired.
             b._options |= OptionBridgeRules;
             b._bridges[2][3] = Bridge{DirectionSet(DirectionUp | DirectionDown), 200};
             return Regiment(b, CounterColumn);
         },
         "No repairable bridge exists in direction unit is facing"},
        {"RepairFired", &M::RepairBridgeCommand,
         [](TestBattle &b) {
             // Everything the earlier checks ask for is in place, down to a repairable bridge
             // ahead, so that the fired flag is the one obstacle left.
             b._options |= OptionBridgeRules;
             b._bridges[2][3] = Bridge{DirectionSet(DirectionUp | DirectionDown), 50};
             return Regiment(b, CounterColumn | CounterFired);
         },
         "Unit that has fired cannot move"},
        // Skirmishers.
        {"SkirmishNone", &M::DeploySkirmishersCommand, Nothing,
         "No units have been selected to deploy/recall Skirmishers"},
        {"SkirmishPhase", &M::DeploySkirmishersCommand, OutOfPhase,
         "Unit can only deploy/recall Skirmishers in Movement Phase"},
        {"SkirmishSide", &M::DeploySkirmishersCommand, Enemy,
         "Cannot deploy/recall Skirmishers of other side"},
        {"SkirmishArtillery", &M::DeploySkirmishersCommand,
         [](TestBattle &b) {
             b.Place(b.NewUnit(0, ArmArtillery, 4), 2, 4);
             return std::vector<int>{1};
         },
         "Only infantry and dismounted cavalry can deploy Skirmishers"},
        {"SkirmishSpent", &M::DeploySkirmishersCommand,
         [](TestBattle &b) {
             // The skirmishers are already out, so this would be a recall. Both this refusal and
             // the next row's fit a unit with 6 of 6 points spent, and the lack of points has to
             // be reported first.
             b.Infantry(0, 2, 4, 500, DirectionUp, CounterSkirmishers)._movement_used = 6;
             return std::vector<int>{1};
         },
         "Unit does not have enough Movement Points to deploy/recall Skirmishers"},
        {"SkirmishRecallAfterMoving", &M::DeploySkirmishersCommand,
         [](TestBattle &b) {
             // With 1 of 6 points spent there is enough left to pay, so the refusal now comes from
             // having moved at all.
             b.Infantry(0, 2, 4, 500, DirectionUp, CounterSkirmishers)._movement_used = 1;
             return std::vector<int>{1};
         },
         "Units may not recall Skirmishers after expending Movement Points"},
        {"SkirmishColumn", &M::DeploySkirmishersCommand,
         [](TestBattle &b) { return Regiment(b, CounterColumn | CounterDisrupted); },
         "Only units in line formation can deploy Skirmishers"},
        {"SkirmishDisrupted", &M::DeploySkirmishersCommand,
         [](TestBattle &b) { return Regiment(b, CounterDisrupted); },
         "Disrupted and Routed units cannot deploy Skirmishers"},
        {"SkirmishFifty", &M::DeploySkirmishersCommand,
         [](TestBattle &b) { return Regiment(b, 0, 50); },
         "Units must have more than 50 men to deploy Skirmishers"},
        {"SkirmishInZoc", &M::DeploySkirmishersCommand,
         [](TestBattle &b) {
             // The enemy stands in the adjacent hex and faces Down, straight at (2,4), which puts
             // the regiment in its zone of control.
             b.Infantry(1, 2, 3, 500, DirectionDown);
             return Regiment(b);
         },
         "Units in ZOC of enemy units cannot deploy Skirmishers"},
        // Recrewing.
        {"RecrewNone", &M::RecrewBatteryCommand, Nothing,
         "No units have been selected to recrew battery"},
        {"RecrewPhase", &M::RecrewBatteryCommand, OutOfPhase,
         "Cannot recrew battery unless in Movement Phase"},
        {"RecrewSide", &M::RecrewBatteryCommand, Enemy, "Cannot recrew battery from other side"},
        {"RecrewNoBattery", &M::RecrewBatteryCommand, [](TestBattle &b) { return Regiment(b); },
         "No batteries have been selected to recrew"},
        {"RecrewNoCrew", &M::RecrewBatteryCommand,
         [](TestBattle &b) {
             // The text is the same as for an empty selection. The battery is also still crewed,
             // so the row shows that a missing crew is reported before the state of the guns.
             b.Place(b.NewUnit(0, ArmArtillery, 4), 2, 4);
             return std::vector<int>{1};
         },
         "No units have been selected to recrew battery"},
        {"RecrewCrewed", &M::RecrewBatteryCommand, [](TestBattle &b) { return Battery(b, 0, 500); },
         "Selected battery is not uncrewed"},
        {"RecrewEnemyGuns", &M::RecrewBatteryCommand,
         [](TestBattle &b) {
             // The selection mixes a friendly regiment with enemy guns. It gets a text about the
             // artillery, different from the one for a selection of enemy units alone in
             // RecrewSide.
             b.Infantry(0, 2, 4);
             b.Place(b.NewUnit(1, ArmArtillery, 4), 2, 4, DirectionUp, CounterUncrewed);
             return std::vector<int>{1, 2};
         },
         "Cannot recrew artillery units from other side"},
        {"RecrewTooFewMen", &M::RecrewBatteryCommand,
         [](TestBattle &b) { return Battery(b, CounterUncrewed, 100); },
         "Unit does not have enough men to recrew battery"},
        {"RecrewHorseArtillery", &M::RecrewBatteryCommand,
         [](TestBattle &b) { return Battery(b, CounterUncrewed, 500, 0, ArmHorseArtillery); },
         "Must use cavalry unit to recrew horse artillery"},
        {"RecrewBatteryMoved", &M::RecrewBatteryCommand,
         [](TestBattle &b) {
             // The flags and strengths are those of a recrewing that would succeed. The point
             // spent by the guns, at the head of the stack, is the only difference.
             std::vector<int> s = Battery(b, CounterUncrewed, 500);
             b._units[2][4].Head()->_value._movement_used = 1;
             return s;
         },
         "Battery that has moved cannot recrew"},
        {"RecrewCrewMoved", &M::RecrewBatteryCommand,
         [](TestBattle &b) {
             std::vector<int> s = Battery(b, CounterUncrewed, 500);
             // The node after the head is the crew, so this time the regiment has moved and the
             // battery has not.
             b._units[2][4].Head()->_next->_value._movement_used = 1;
             return s;
         },
         "Unit that has moved cannot be used to recrew"},
        {"RecrewCrewRouted", &M::RecrewBatteryCommand,
         [](TestBattle &b) { return Battery(b, CounterUncrewed, 500, CounterRouted); },
         "Disrupted and routed units cannot be used to recrew"},
        // Spiking.
        {"SpikeNone", &M::SpikeBatteryCommand, Nothing, "No units have been selected to spike"},
        {"SpikePhase", &M::SpikeBatteryCommand, OutOfPhase,
         "Cannot spike battery unless in Movement Phase"},
        {"SpikeSide", &M::SpikeBatteryCommand, Enemy, "Cannot spike battery from other side"},
        {"SpikeNobodyAble", &M::SpikeBatteryCommand,
         [](TestBattle &b) {
             // The hex holds just a leader and a battery that has already moved, and neither
             // counts as able to spike guns.
             b.Place(b.NewLeader(0), 2, 4);
             b.Place(b.NewUnit(0, ArmArtillery, 4), 2, 4)._movement_used = 1;
             return std::vector<int>{1};
         },
         "No units are available to spike the guns"},
        // Leaving the map; (0,4) is on the map's edge, (2,4) is not.
        {"RemoveNone", &M::RemoveFromMapCommand, Nothing, "No units have been selected to remove"},
        {"RemovePhase", &M::RemoveFromMapCommand, OutOfPhase,
         "Cannot remove units unless in Movement Phase"},
        {"RemoveSide", &M::RemoveFromMapCommand, Enemy, "Cannot remove units from other side"},
        {"RemoveNotExit", &M::RemoveFromMapCommand, [](TestBattle &b) { return Regiment(b); },
         "Units are not on a valid exit hex"},
        // Order inside a hex: no phase check.
        {"ForwardNone", &M::MoveForwardCommand, Nothing,
         "No units have been selected to move forward"},
        {"ForwardSide", &M::MoveForwardCommand, Enemy, "Cannot move units from other side forward"},
        {"BackwardNone", &M::MoveBackwardCommand, Nothing,
         "No units have been selected to move backward"},
        {"BackwardSide", &M::MoveBackwardCommand, Enemy,
         "Cannot move units from other side backward"},
        {"TopSide", &M::ToTopOfStackCommand, Enemy, "Cannot change units from other side"},
        {"BottomSide", &M::ToBottomOfStackCommand, Enemy, "Cannot change units from other side"},
    };
    return cases;
}

class StateRefusal : public ::testing::TestWithParam<StateCase>
{};

// Runs one row of the table. A refusal must give the exact text, leave the written battle the same
// and record nothing to undo, so a command has to finish its checks before it changes a counter.
TEST_P(StateRefusal, RefusesWithItsTextAndChangesNothing)
{
    TestBattle b;
    const std::vector<int> positions = GetParam()._setup(b);
    // Taken after the setup, which itself changes the battle.
    const std::string before = b.Written();
    // With an empty selection data() may be a null pointer, so the commands have to go by the
    // count of 0.
    const String text =
        (b.*GetParam()._command)(2, 4, positions.data(), static_cast<int>(positions.size()));
    EXPECT_EQ(text, GetParam()._text);
    EXPECT_EQ(b.Written(), before);
    // Looked at separately from the written text: a hex recorded for undo would offer the player
    // an undo of a command that did nothing.
    List<HexCoord> undo;
    b.UndoHexes(undo);
    EXPECT_EQ(undo.Count(), 0);
}

// The case name ends the test's name, so a single refusal can be run through the test filter.
INSTANTIATE_TEST_SUITE_P(CheckOrder, StateRefusal, ::testing::ValuesIn(StateRefusals()),
                         [](const auto &info) { return std::string(info.param._name); });

// These refusals have a table of their own because they concern the unit itself. They are reached
// only from an exit hex, so the unit stands at (0,4) instead of (2,4).
struct ExitCase
{
    const char *_name;
    unsigned _flags;
    // The arm matters as well as the flags: guns without the column flag are unlimbered, which is
    // a reason for refusal that infantry does not have.
    int _arm;
    const char *_text;
};

void PrintTo(const ExitCase &c, std::ostream *out)
{
    *out << c._name;
}

class RemoveRefusal : public ::testing::TestWithParam<ExitCase>
{};

TEST_P(RemoveRefusal, UnitsThatCannotLeave)
{
    TestBattle b;
    b.Place(b.NewUnit(0, GetParam()._arm, 4), 0, 4, DirectionUp, GetParam()._flags);
    const std::string before = b.Written();
    // The unit is alone in its hex, so it holds position 1.
    const int one[] = {1};
    EXPECT_EQ(b.RemoveFromMapCommand(0, 4, one, 1), GetParam()._text);
    EXPECT_EQ(b.Written(), before);
}

// The first four rows set their own flag and that of the row after, so swapping two neighbouring
// checks makes a row fail. The emplaced guns are also unlimbered, which puts the emplaced check
// before the last one.
INSTANTIATE_TEST_SUITE_P(
    CheckOrder, RemoveRefusal,
    ::testing::Values(
        ExitCase{"Fixed", CounterFixed | CounterUncrewed, ArmInfantry,
                 "Fixed unit cannot be removed"},
        ExitCase{"Uncrewed", CounterUncrewed | CounterBuildingWorks, ArmArtillery,
                 "Uncrewed artillery cannot be removed"},
        ExitCase{"Works", CounterBuildingWorks | CounterRepairingBridge, ArmInfantry,
                 "Entrenching units cannot be removed"},
        ExitCase{"Repairing", CounterRepairingBridge | CounterEmplaced, ArmInfantry,
                 "Units repairing bridges cannot be removed"},
        ExitCase{"Emplaced", CounterEmplaced, ArmArtillery, "Emplaced units cannot turn or move"},
        ExitCase{"Unlimbered", 0, ArmArtillery, "Unlimbered artillery cannot be removed from map"}),
    [](const auto &info) { return std::string(info.param._name); });

// ---- what succeeding commands do

TEST(StateFacing, ATurnPaysTheFacingCostAndTurnsLeadersFree)
{
    TestBattle b;
    // The item is kept and looked up again with Find after each command, so the test does not
    // depend on a counter staying at the same address.
    Item *unit = b.Infantry(0, 2, 4)._item;
    Item *general = b.NewLeader(0);
    b.Place(general, 2, 4);
    const int both[] = {1, 2};
    ASSERT_EQ(b.TurnClockwiseCommand(2, 4, both, 2), "");
    EXPECT_EQ(b.Find(unit)->_facing, DirectionSet(DirectionUpRight));
    EXPECT_EQ(b.Find(unit)->_movement_used, 1);
    EXPECT_EQ(b.Find(general)->_facing, DirectionSet(DirectionUpRight));
    EXPECT_EQ(b.Find(general)->_movement_used, 0);
    // Turning right about from UpRight gives DownLeft. The about-face costs 2, added to the 1
    // already paid, which makes 3.
    ASSERT_EQ(b.AboutFaceCommand(2, 4, both, 2), "");
    EXPECT_EQ(b.Find(unit)->_facing, DirectionSet(DirectionDownLeft));
    EXPECT_EQ(b.Find(unit)->_movement_used, 3);
    ASSERT_EQ(b.TurnCounterclockwiseCommand(2, 4, both, 2), "");
    EXPECT_EQ(b.Find(unit)->_facing, DirectionSet(DirectionDown));
    List<HexCoord> undo;
    b.UndoHexes(undo);
    // Three commands in one hex leave a single entry, and the one undo below takes all three back,
    // facing and points alike.
    EXPECT_EQ(undo.Count(), 1);
    b.UndoMovement();
    EXPECT_EQ(b.Find(unit)->_facing, DirectionSet(DirectionUp));
    EXPECT_EQ(b.Find(unit)->_movement_used, 0);
}

TEST(StateFacing, TurningInAnEnemyScreenCostsTheSkirmisherCostOnTop)
{
    TestBattle b;
    // Skirmishers two hexes off, facing this way, screen the hex without a zone of control.
    b.Infantry(1, 2, 1, 500, DirectionDown, CounterSkirmishers);
    // The regiment is at (2,3), two hexes below the skirmishers at (2,1) and in the direction they
    // face.
    Item *unit = b.Infantry(0, 2, 3)._item;
    const int one[] = {1};
    ASSERT_EQ(b.TurnClockwiseCommand(2, 3, one, 1), "");
    EXPECT_EQ(b.Find(unit)->_movement_used, 1 + 3);
    // The formation change brings 2 for itself and another 3 for the screen on top of the 4
    // already spent. The total of 9 lies above the allowance of 6, and the command still succeeds.
    ASSERT_EQ(b.ChangeFormationCommand(2, 3, one, 1), "");
    EXPECT_EQ(b.Find(unit)->_movement_used, 4 + 2 + 3);
}

TEST(StateFacing, ATurnIsCheckedAgainstTheAllowanceEvenBeforeMoving)
{
    TestBattle b;
    // A turn at 7 points is refused to a unit that has spent nothing. A formation change differs:
    // a fresh unit may make one that costs more than its allowance.
    b._pdata._facing_cost[0] = 7;
    b.Infantry(0, 2, 4);
    const int one[] = {1};
    EXPECT_EQ(b.TurnClockwiseCommand(2, 4, one, 1), "Movement allowance exceeded");
}

TEST(StateFacing, AWheelTurnsTwoHexsidesForTwiceTheCostAndLeavesWagonsAlone)
{
    TestBattle b;
    Item *unit = b.Infantry(0, 2, 4)._item;
    Item *wagon = b.NewWagon(0, 10);
    b.Place(wagon, 2, 4);
    const int both[] = {1, 2};
    // Two hexsides clockwise from Up is DownRight, at 2 x 1 points. The wagon is in the selection
    // but keeps its facing, and it does not make the wheel fail.
    ASSERT_TRUE(b.WheelClockwise(2, 4, both, 2));
    EXPECT_EQ(b.Find(unit)->_facing, DirectionSet(DirectionDownRight));
    EXPECT_EQ(b.Find(unit)->_movement_used, 2);
    EXPECT_EQ(b.Find(wagon)->_facing, DirectionSet(DirectionUp));
    ASSERT_TRUE(b.WheelCounterclockwise(2, 4, both, 2));
    EXPECT_EQ(b.Find(unit)->_facing, DirectionSet(DirectionUp));
    // The two wheels have used 4 points. At the new price another would cost 2 x 2, and 4 + 4 = 8
    // is more than the allowance of 6.
    b._pdata._facing_cost[0] = 2;
    EXPECT_FALSE(b.CanWheel(2, 4, both, 2));
    // CanWheel answers with a plain bool and leaves the reason in _move_refusal as a C string,
    // hence the string comparison.
    EXPECT_STREQ(b._move_refusal, "Movement allowance exceeded");
}

TEST(StateFormation, AFormationChangeIsOnlyCheckedOnceMovementIsSpent)
{
    TestBattle b;
    // The cost of 9 exceeds the allowance of 6. The first change is still accepted and paid in
    // full, because nothing was spent before it; the second meets 9 points spent and is refused.
    b._pdata._formation_cost[0] = 9;
    Item *unit = b.Infantry(0, 2, 4)._item;
    const int one[] = {1};
    ASSERT_EQ(b.ChangeFormationCommand(2, 4, one, 1), "");
    EXPECT_TRUE(b.Find(unit)->IsColumn());
    EXPECT_EQ(b.Find(unit)->_movement_used, 9);
    EXPECT_EQ(b.ChangeFormationCommand(2, 4, one, 1), "Movement allowance exceeded");
}

TEST(StateFormation, CavalryMovementIsRescaledToTheNewAllowance)
{
    TestBattle b;
    // For cavalry the column flag means mounted, with an allowance of 12. Without it the unit is
    // on foot and has 6.
    Item *horse = b.Place(b.NewUnit(0, ArmCavalry, 300), 2, 4, DirectionUp, CounterColumn)._item;
    b.Find(horse)->_movement_used = 4;
    const int one[] = {1};
    ASSERT_EQ(b.ChangeFormationCommand(2, 4, one, 1), "");
    // 4 + 2 spent of 12 mounted becomes 6 x 6 / 12 = 3 of 6 dismounted.
    EXPECT_FALSE(b.Find(horse)->IsColumn());
    EXPECT_EQ(b.Find(horse)->_movement_used, 3);
}

// One change between foot and horse, with the points spent before and after.
// DismountingWithTwelveLeft, for example: 12 spent plus the cost of 5 makes 17 of 24 mounted, and
// 17 x 16 / 24 = 11.33 is cut to 11 of 16 on foot.
struct MountCase
{
    const char *_name;
    // A leader pays nothing, so just the scaling remains: 9 x 16 / 24 = 6 when dismounting and 6 x
    // 24 / 16 = 9 when mounting.
    bool _leader;
    bool _mounted;     // before the change
    int _weather_cost; // percent
    // With 11 of 16 spent on foot, the cost of 5 takes the last points. The unit then has 16 x 24
    // / 16 = 24 spent, its whole mounted allowance, and cannot gain movement by mounting.
    int _used_before;
    int _used_after;
};

// The sample battle's allowances (16 on foot, 24 mounted) and change cost (4, raised to 5 in the
// morning mist's 120%): the cost is paid first, in the old formation, then the points spent are
// carried over to the new allowance, the fraction dropped. Leaders pay no cost.
const MountCase MountCases[] = {
    {"DismountingFresh", false, true, 120, 0, 3},
    {"DismountingWithTwelveLeft", false, true, 120, 12, 11},
    {"DismountingInFairWeather", false, true, 100, 0, 2},
    {"MountingWithThirteenLeft", false, false, 120, 3, 12},
    {"MountingWithFiveLeft", false, false, 120, 11, 24},
    {"LeaderDismounting", true, true, 120, 9, 6},
    {"LeaderMounting", true, false, 120, 6, 9},
};

void PrintTo(const MountCase &c, std::ostream *out)
{
    *out << c._name;
}

class MountTest : public ::testing::TestWithParam<MountCase>
{};

TEST_P(MountTest, CarriesThePointsSpentOverToTheNewAllowance)
{
    const MountCase &c = GetParam();
    TestBattle b;
    // These replace the fixture's values before the unit is placed, since the expected points are
    // worked out from 16 and 24.
    b._pdata._allowance = {16, 24, 12, 8};
    b._pdata._formation_cost = {4, 4, 6};
    WeatherData weather;
    weather._move_cost = c._weather_cost;
    b._pdata._weather_list.Append(weather);
    // Selects the weather entry just appended, so that its percentage applies to the formation
    // cost.
    b._weather = 1;
    Item *item = c._leader ? b.NewLeader(0) : b.NewUnit(0, ArmCavalry, 300);
    Counter &counter = b.Place(item, 2, 4, DirectionUp, c._mounted ? CounterColumn : 0);
    counter._movement_used = c._used_before;
    const int one[] = {1};
    ASSERT_EQ(b.ChangeFormationCommand(2, 4, one, 1), "");
    // The column flag must be the opposite of what it was, in both directions of the change.
    EXPECT_NE(b.Find(item)->IsColumn(), c._mounted);
    EXPECT_EQ(b.Find(item)->_movement_used, c._used_after);
}

INSTANTIATE_TEST_SUITE_P(StateFormation, MountTest, ::testing::ValuesIn(MountCases),
                         [](const auto &info) { return std::string(info.param._name); });

TEST(StateFormation, ArtilleryUnlimberedAtNightIsDisrupted)
{
    TestBattle b;
    // Hour 22 lies after the night hour of 18 set below, so the guns unlimber in the dark.
    b.GetDate()._hour = 22;
    b._pdata._dawn_hour = 6;
    b._pdata._night_hour = 18;
    Item *gun = b.Place(b.NewUnit(0, ArmArtillery, 4), 2, 4, DirectionUp, CounterColumn)._item;
    const int one[] = {1};
    ASSERT_EQ(b.ChangeFormationCommand(2, 4, one, 1), "");
    EXPECT_FALSE(b.Find(gun)->IsColumn());
    EXPECT_TRUE(b.Find(gun)->IsDisrupted());
    // The disruption is the ordinary kind; the separate mark for a temporary one must stay unset.
    EXPECT_FALSE(b.Find(gun)->Has2(CounterTemporaryDisruption));
}

TEST(StateWorks, StoppingIsAlwaysAllowed)
{
    TestBattle b;
    // Two reasons against starting work are set up: a scenario without breastworks and a disrupted
    // unit. Neither may keep a unit that is already building from stopping.
    b._pdata._breastworks_building = 0;
    Item *unit =
        b.Infantry(0, 2, 4, 500, DirectionUp, CounterBuildingWorks | CounterDisrupted)._item;
    const int one[] = {1};
    ASSERT_EQ(b.MakeEntrenchmentsCommand(2, 4, one, 1), "");
    EXPECT_FALSE(b.Find(unit)->Has(CounterBuildingWorks));
    // The same command now means starting again, and the checks apply. Disruption is reported
    // before the scenario's ban on breastworks.
    EXPECT_EQ(b.MakeEntrenchmentsCommand(2, 4, one, 1),
              "Disrupted and routed units cannot entrench");
}

TEST(StateWorks, ABridgeIsRepairedFromTheNextHexAlongItsDirection)
{
    TestBattle b;
    b._options |= OptionBridgeRules;
    // The bridge is in (2,3), the hex the unit faces, and runs along that direction. The unit
    // works on it from outside.
    b._bridges[2][3] = Bridge{DirectionSet(DirectionUp | DirectionDown), 50};
    Item *unit = b.Infantry(0, 2, 4, 500, DirectionUp, CounterColumn)._item;
    const int one[] = {1};
    ASSERT_EQ(b.RepairBridgeCommand(2, 4, one, 1), "");
    EXPECT_TRUE(b.Find(unit)->Has(CounterRepairingBridge));
    // Given a second time, the command stops the repair, so one command serves as a switch.
    ASSERT_EQ(b.RepairBridgeCommand(2, 4, one, 1), "");
    EXPECT_FALSE(b.Find(unit)->Has(CounterRepairingBridge));
}

TEST(StateSkirmishers, DeployingCostsAPointAndRecallingIsFreeOfChecks)
{
    TestBattle b;
    Item *unit = b.Infantry(0, 2, 4)._item;
    const int one[] = {1};
    ASSERT_EQ(b.DeploySkirmishersCommand(2, 4, one, 1), "");
    EXPECT_TRUE(b.Find(unit)->Has(CounterSkirmishers));
    EXPECT_EQ(b.Find(unit)->_movement_used, 1);
    // The point that deploying cost already counts as movement spent, so a recall right after it
    // is refused.
    EXPECT_EQ(b.DeploySkirmishersCommand(2, 4, one, 1),
              "Units may not recall Skirmishers after expending Movement Points");
}

TEST(StateGuns, RecrewingTakesMenForEveryGun)
{
    TestBattle b;
    const int both[] = {1, 2};
    // One man more than the four guns need: 100 are taken, 25 a gun, and 1 is left. Exactly 100
    // men are refused in RecrewTooFewMen, so a regiment cannot be used up entirely.
    Battery(b, CounterUncrewed, 101);
    Counter &gun = b._units[2][4].Head()->_value;
    Counter &crew = b._units[2][4].Head()->_next->_value;
    // The guns take over the fatigue of the men who now serve them, as the 120 expected below
    // shows.
    crew._fatigue = 120;
    ASSERT_EQ(b.RecrewBatteryCommand(2, 4, both, 2), "");
    EXPECT_FALSE(gun.IsUncrewed());
    EXPECT_TRUE(gun.Has(CounterRecrewed));
    EXPECT_EQ(crew._strength, 1);
    EXPECT_EQ(gun._fatigue, 120);
    // 8 and 6 are whole allowances from the fixture's table: recrewing uses up the move of both
    // the battery and the regiment.
    EXPECT_EQ(gun._movement_used, 8);
    EXPECT_EQ(crew._movement_used, 6);
    EXPECT_TRUE(gun.IsDisrupted());
}

TEST(StateGuns, SpikingMarksOnlyTheGuns)
{
    TestBattle b;
    // The battery is crewed and its crew flag is no obstacle here, unlike in recrewing. The
    // regiment is selected with it but must not receive the spiked mark.
    Battery(b, 0, 500);
    const int both[] = {1, 2};
    ASSERT_EQ(b.SpikeBatteryCommand(2, 4, both, 2), "");
    EXPECT_TRUE(b._units[2][4].Head()->_value.Has(CounterSpiked));
    EXPECT_FALSE(b._units[2][4].Head()->_next->_value.Has(CounterSpiked));
}

TEST(StateExit, EdgesAndBlockedHexesWithoutACreekAreExits)
{
    TestBattle b;
    EXPECT_TRUE(b.IsExitHex(0, 4));
    EXPECT_FALSE(b.IsExitHex(2, 4));
    // The blocked hex is the neighbour Up of (2,4), so an inland hex becomes an exit through that
    // hexside.
    b.SetTerrain(2, 3, TerrainBlocked);
    EXPECT_TRUE(b.IsExitHex(2, 4));
    // A creek on the hexside shared with the blocked hex closes the exit, and a pike on the same
    // hexside opens it again.
    b.Feature(2, 4, DirectionUp, LayerCreek);
    EXPECT_FALSE(b.IsExitHex(2, 4));
    b.Feature(2, 4, DirectionUp, LayerPike);
    EXPECT_TRUE(b.IsExitHex(2, 4));
}

TEST(StateExit, LimberedGunsAndInfantryLeave)
{
    TestBattle b;
    // The column flag makes the guns limbered, which is what separates them from the refused
    // Unlimbered case.
    Item *gun = b.Place(b.NewUnit(0, ArmArtillery, 4), 0, 4, DirectionUp, CounterColumn)._item;
    const int one[] = {1};
    ASSERT_EQ(b.RemoveFromMapCommand(0, 4, one, 1), "");
    // A default HexCoord is the answer for an item that is not on the map. The counter itself has
    // gone to the exited list.
    EXPECT_EQ(b.Where(gun), HexCoord());
    ASSERT_EQ(b._exited.Count(), 1);
    EXPECT_EQ(b._exited.Head()->_value._item, gun);
}

TEST(StatePlacement, AnEnemyHexRefusesUnlessTheArrivalDisplaces)
{
    TestBattle b;
    // One enemy is in the arrival hex, one is two hexes away and one is three hexes away. With a
    // displacement of 3 the first leaves the map, the second routs and the third stays in order.
    Item *enemy = b.Infantry(1, 2, 4)._item;
    Item *near = b.Infantry(1, 2, 2)._item;
    Item *far = b.Infantry(1, 2, 7)._item;
    Reinforce group;
    group._hex = HexCoord(2, 4);
    group._units.Append(Counter(b.NewUnit(0, ArmArtillery, 4)));
    List<HexCoord> hexes;
    // Covers the refusal alone. The same group is used again below once it has been given a
    // displacement.
    const std::string before = b.Written();
    EXPECT_EQ(b.PlaceReinforcementCommand(group, hexes), "Cannot place unit with enemy units");
    EXPECT_EQ(b.Written(), before);
    group._displacement = 3;
    ASSERT_EQ(b.PlaceReinforcementCommand(group, hexes), "");
    EXPECT_EQ(b.Where(enemy), HexCoord());
    EXPECT_TRUE(b.Find(near)->IsRouted());
    EXPECT_FALSE(b.Find(far)->IsRouted());
    EXPECT_EQ(b.HexSide(2, 4), 0);
    // Artillery arriving as a reinforcement also adds the side's resupply to its ammunition.
    EXPECT_EQ(b._artillery_ammo[0], 100 + b._pdata._artillery_resupply[0]);
    // Clear costs 2 in column: the placed counter starts with it spent.
    EXPECT_EQ(b._units[2][4].Head()->_value._movement_used, 0);
    EXPECT_GE(hexes.Count(), 2);
}

TEST(StateOrder, TopAndBottomRelinkTheStack)
{
    TestBattle b;
    Item *first = b.Infantry(0, 2, 4)._item;
    Item *second = b.Infantry(0, 2, 4)._item;
    // The test does not assume which regiment the placing left on top. It picks whichever stands
    // at position 2, so that moving it to the top is a real change.
    const int bottom[] = {b.Position(2, 4, second) == 1 ? 2 : 1};
    const Item *moved = bottom[0] == b.Position(2, 4, first) ? first : second;
    EXPECT_EQ(b.ToTopOfStackCommand(2, 4, bottom, 1), "");
    EXPECT_EQ(b.Position(2, 4, moved), 1);
    const int top[] = {1};
    EXPECT_EQ(b.ToBottomOfStackCommand(2, 4, top, 1), "");
    EXPECT_EQ(b.Position(2, 4, moved), 2);
    // A count of 0 is accepted here with nothing to do, whereas moving forward or backward refuses
    // an empty selection.
    EXPECT_EQ(b.ToTopOfStackCommand(2, 4, top, 0), "");
}

// ---- every counter in exactly one place, whatever the commands

TEST(StateInvariant, EveryCounterStandsInExactlyOnePlace)
{
    TestBattle b;
    b._options |= Move::OptionArtilleryCapture;
    std::vector<const Item *> items;
    // Two lines of six face each other: side 0 along row 6, with strengths from 200 to 450, and
    // side 1 along row 1 with 200 men each.
    for (int i = 0; i < 6; ++i) {
        items.push_back(b.Infantry(0, 1 + i, 6, 200 + 50 * i, DirectionUp)._item);
        items.push_back(b.Infantry(1, 1 + i, 1, 200, DirectionDown)._item);
    }
    items.push_back(b.Place(b.NewLeader(0), 3, 6)._item);
    items.push_back(b.Place(b.NewLeader(1), 4, 1)._item);
    // The uncrewed guns and the leader at (5,3) start without troops beside them and ahead of
    // their own line, where the other side can run into them. With these, 16 items are tracked.
    items.push_back(
        b.Place(b.NewUnit(1, ArmArtillery, 4), 2, 2, DirectionDown, CounterUncrewed)._item);
    items.push_back(b.Place(b.NewLeader(1), 5, 3)._item);
    std::mt19937 random(20261212);
    int made = 0;
    for (int round = 0; round < 2000; ++round) {
        // Hexes are drawn from the whole 8 x 8 map, so many rounds hit an empty hex and pass an
        // empty selection to the command.
        const int x = static_cast<int>(random() % 8);
        const int y = static_cast<int>(random() % 8);
        const int size = b.StackSize(x, y);
        std::vector<int> positions;
        for (int p = 1; p <= size; ++p) {
            if (random() % 2 == 0) positions.push_back(p);
        }
        int count = static_cast<int>(positions.size());
        String report;
        String text;
        switch (random() % 12) {
        case 0:
        case 1:
        case 2:
        case 3: {
            HexCoord next;
            DirectionSet d = DirectionFromIndex(static_cast<int>(random() % 6));
            // When the neighbour would lie off the map, the target becomes the starting hex, so
            // moves that go nowhere are tried as well.
            if (!b.Neighbour(d, x, y, next)) next = HexCoord(x, y);
            text = b.MoveUnits(x, y, next._x, next._y, positions.data(), count, report);
            break;
        }
        case 4:
            text = b.TurnClockwiseCommand(x, y, positions.data(), count);
            break;
        case 5:
            text = b.ChangeFormationCommand(x, y, positions.data(), count);
            break;
        case 6:
            text = b.RemoveFromMapCommand(x, y, positions.data(), count);
            break;
        case 7:
            b.UndoMovement();
            b.ClearUndo();
            break;
        case 8:
            text = b.ToTopOfStackCommand(x, y, positions.data(), count);
            break;
        case 9:
            text = b.AboutFaceCommand(x, y, positions.data(), count);
            break;
        case 10:
            // A new phase: the other side moves with fresh allowances.
            b.ClearUndo();
            b.SetSide(1 - b.CurrentSide());
            b.ResetMovementUsed();
            break;
        default:
            text = b.DeploySkirmishersCommand(x, y, positions.data(), count);
            break;
        }
        made += text.IsEmpty() ? 1 : 0;
        const auto places = b.Places();
        // Checked after each round, so a lost or doubled counter is reported with the round that
        // caused it.
        for (const Item *item : items) {
            const auto it = places.find(item);
            ASSERT_TRUE(it != places.end() && it->second == 1)
                << item->_name << " after round " << round;
        }
        // No item beyond those placed at the start may turn up on the map or in the lists.
        ASSERT_EQ(places.size(), items.size());
    }
    EXPECT_GT(made, 100);
}

} // namespace
