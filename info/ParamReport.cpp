// Writes the scenario's rule parameters as the text the "Parameter Data" panel shows.

#include "info/ParamReport.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/Hex.h"
#include "src/Base/Side.h"
#include "src/Scenario/Pdata.h"

#include <array>
#include <cstdio>
#include <locale>
#include <sstream>

namespace {

constexpr const char *Tab = "\t";
constexpr const char *LineEnd = "\r\n";
constexpr const char *Indent = "    ";
constexpr const char *RangeIndent = "        ";
constexpr const char *Undefined = "Undefined";
constexpr int Percent = 100;
// Max Stacking is also shown in guns: a gun counts for this many men.
constexpr int MenPerGun = 80;
// Tables of terrains and hexside features put this many entries on a line.
constexpr int EntriesPerLine = 4;
// One index k runs over both tables: values below TerrainTypeCount are terrains, and from there on
// k - TerrainTypeCount is the hexside feature. The movement cost and terrain combat sections both
// count this way.
constexpr int CostTableEntries = TerrainTypeCount + FeatureLayerCount;
// The side constants also index SideWords, so the words must stand in the order of the constants'
// values, and those values must be 0 and 1.
constexpr std::array<int, 2> Sides = {UnionSide, ConfederateSide};
constexpr std::array<const char *, 2> SideWords = {"Union", "Confederate"};

// Pads with a zero, so that minute 5 reads "05" and a time comes out as 6:05 rather than 6:5.
// Sixteen bytes are enough for the longest int with its sign and the closing zero.
std::string TwoDigits(int minute)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", minute);
    return text;
}

// x as a whole percentage of a die of that many faces, "%" included, or "Undefined" for a die
// without faces. Wide arithmetic, so that no value of the file can overflow the product.
void WriteShare(std::ostream &out, long long x, int die)
{
    if (die == 0) {
        out << Undefined;
        return;
    }
    // The product comes before the division, because x / die alone would drop to 0 for every x
    // smaller than the die. The result is cut, not rounded: 1 on a die of 6 gives 100 / 6 = 16,
    // shown as "16%".
    out << x * Percent / die << '%';
}

// Entry k of a table of terrains, then hexside features: the first on the heading's line end,
// four to a line after that.
String TableName(int k)
{
    return k < TerrainTypeCount ? TerrainName(k) : SideFeatureName(k - TerrainTypeCount);
}

// The separator is written before the entry, not after it. Entries 0, 4 and 8 start a new line and
// the others follow a tab, so the caller writes its heading without a line end and must close the
// last line itself.
void WriteTableEntry(std::ostream &out, int k, int value, const char *unit)
{
    out << (k % EntriesPerLine == 0 ? LineEnd : Tab) << Indent << TableName(k) << ": " << value
        << unit;
}

void WriteGeneral(std::ostream &out, const Pdata &p)
{
    out << "General Data" << LineEnd;
    out << Indent << "Title: " << p._param_title << LineEnd;
    out << Indent << "First Side: " << SideName(p._first_side) << LineEnd;
}

void WriteTime(std::ostream &out, const Pdata &p)
{
    out << "Time Parameters" << LineEnd;
    // The hour is written as it is and only the minute is padded. The dusk entry below takes its
    // minute from the start of night, since twilight is counted in whole hours: night at 20:30
    // with 2 hours of twilight gives dusk at 18:30.
    out << Indent << "Dawn: " << p._dawn_hour << ':' << TwoDigits(p._dawn_minute) << Tab;
    // Night starts when the evening twilight ends; dusk is when that twilight begins.
    out << Indent << "Dusk: " << p._night_hour - p._twilight_hours << ':'
        << TwoDigits(p._night_minute) << LineEnd;
    out << Indent << "Day Turn: " << p._day_turn_minutes << " minutes" << Tab;
    out << Indent << "Night Turn: " << p._night_turn_minutes << " minutes" << LineEnd;
    out << Indent << "Hours of Twilight: " << p._twilight_hours << Tab;
    out << Indent << "Twilight Visibility: " << p._twilight_visibility << " hexes" << LineEnd;
    out << Indent << "Night Visibility: " << p._night_visibility << " hexes" << Tab;
    out << Indent << "Maximum Visibility: " << p._max_visibility << " hexes" << LineEnd;
}

void WriteStacking(std::ostream &out, const Pdata &p)
{
    out << "Stacking Parameters" << LineEnd;
    // The number of guns is a whole division, so a part of a gun is dropped: 1000 men show as 1000
    // / 80 = 12 guns.
    out << Indent << "Max Stacking: " << p._max_stacking << " men" << Tab << "   "
        << p._max_stacking / MenPerGun << " guns" << Tab;
    out << Indent << "Max Counters: " << p._max_counters << Tab;
    out << Indent << "Strength Point: " << p._strength_point << " men" << LineEnd;
}

void WriteCommand(std::ostream &out, const Pdata &p)
{
    // The position in this list is the first index of _command_distance, with the side as the
    // second. Reordering the words would put distances under the wrong level.
    constexpr std::array<const char *, 4> Levels = {"Brigade", "Division", "Corps", "Army"};
    for (const int side : Sides) {
        out << SideWords[side] << " Command Distances" << LineEnd;
        // Tabs part the four levels and the last one gets the line end instead, so each side takes
        // exactly one heading line and one line of values.
        for (size_t level = 0; level < Levels.size(); ++level) {
            out << Indent << Levels[level] << ": " << p._command_distance[level][side] << " hexes"
                << (level + 1 < Levels.size() ? Tab : LineEnd);
        }
    }
}

void WriteFatigue(std::ostream &out, const Pdata &p)
{
    out << "Fatigue Parameters" << LineEnd;
    out << Indent << "Max Fatigue: " << p._max_fatigue << Tab;
    out << Indent << "Day Recovery: " << p._day_recovery << '%' << Tab;
    out << Indent << "Night Recovery: " << p._night_recovery << '%' << LineEnd;
    out << Indent << "Night Attack Penalty: " << p._night_attack_penalty << Tab;
    out << Indent << "Night Movement Penalty : " << p._night_movement_penalty << LineEnd;
}

void WriteMovement(std::ostream &out, const Pdata &p)
{
    out << "Movement Parameters" << LineEnd;
    out << Indent << "Infantry Allow: " << p._allowance[AllowInfantry] << Tab;
    out << Indent << "Cavalry Allow: " << p._allowance[AllowCavalry] << Tab;
    out << Indent << "Artillery Allow: " << p._allowance[AllowArtillery] << Tab;
    out << Indent << "Supply Allow: " << p._allowance[AllowSupply] << LineEnd;
    out << Indent << "Skirmisher Cost: " << p._skirmisher_cost << Tab;
    out << Indent << "Rear Move: " << p._rear_move << LineEnd;
}

void WriteMovementCosts(std::ostream &out, const Pdata &p)
{
    // The headings follow the mover index of the cost arrays. A mover class added without a
    // heading would leave a null pointer in this array, and a null pointer must not be written to
    // a stream.
    constexpr std::array<const char *, MoverClassCount> Headings = {
        "Line Infantry Movement Costs", "Column Infantry Movement Costs",
        "Mounted Cavalry Movement Costs", "Artillery Movement Costs",
        "Supply Wagon Movement Costs"};
    for (int mover = 0; mover < MoverClassCount; ++mover) {
        // No line end here: entry 0 of the table brings it. Adding one would put an empty line
        // between the heading and the costs.
        out << Headings[mover];
        for (int k = 0; k < CostTableEntries; ++k) {
            const int cost = k < TerrainTypeCount ? p._terrain_cost[mover][k]
                                                  : p._hexside_cost[mover][k - TerrainTypeCount];
            WriteTableEntry(out, k, cost, "");
        }
        // Elevation is not part of the table. It joins the last table line after a tab, and its
        // line end closes the line that WriteTableEntry leaves open.
        out << Tab << Indent << "Elevation: " << p._elevation_cost[mover] << LineEnd;
    }
}

void WriteChangeCosts(std::ostream &out, const Pdata &p)
{
    // The three tables have the same shape, so one loop prints them all. Pointers to the arrays
    // inside p avoid copies and stay valid because p outlives this call. Elements 0, 1 and 2 are
    // infantry, cavalry and artillery.
    const std::array<std::pair<const char *, const std::array<int, 3> *>, 3> tables = {{
        {"Change Facing Costs", &p._facing_cost},
        {"About Face Costs", &p._about_face_cost},
        {"Formation Change Costs", &p._formation_cost},
    }};
    for (const auto &[heading, costs] : tables) {
        out << heading << LineEnd;
        out << Indent << "Infantry: " << (*costs)[0] << Tab;
        out << Indent << "Cavalry: " << (*costs)[1] << Tab;
        out << Indent << "Artillery: " << (*costs)[2] << LineEnd;
    }
}

void WriteAmmoLoss(std::ostream &out, const Pdata &p)
{
    // Infantry and artillery losses are kept as a number of die faces for each side and go through
    // WriteShare: 1 on a die of 10 reads "10%". The gunboat value is printed as a percentage
    // directly, and being one value for both sides it appears the same under each heading.
    for (const int side : Sides) {
        out << SideWords[side] << " Ammo Loss" << LineEnd;
        // A die without faces has no chances to show: "Undefined" rather than a division by 0.
        out << Indent << "Infantry: ";
        WriteShare(out, p._infantry_ammo_loss[side], p._ammo_loss_die);
        out << Tab << Indent << "Artillery: ";
        WriteShare(out, p._artillery_ammo_loss[side], p._ammo_loss_die);
        out << Tab << Indent << "Gunboat: " << p._gunboat_ammo_loss << '%' << LineEnd;
    }
}

void WriteFireModifiers(std::ostream &out, const Pdata &p)
{
    out << "Fire Modifiers" << LineEnd;
    out << Indent << "Enfiladed: " << p._enfilade_modifier << '%' << Tab;
    out << Indent << "Cavalry: " << p._cavalry_fire_modifier << '%' << Tab;
    // The stored number is a divisor, so it is shown as a fraction: 4 reads "1/4".
    out << Indent << "Gunboat: 1/" << p._gunboat_divisor << LineEnd;
    out << Indent << "Crew Kill: " << p._crew_kill << Tab;
    out << Indent << "Gun Loss: " << p._gun_loss << LineEnd;
}

void WriteTerrainCombat(std::ostream &out, const Pdata &p)
{
    out << "Terrain Combat Modifiers";
    // Same walk as in WriteMovementCosts: terrains first, then hexside features, with the
    // elevation entry closing the last line.
    for (int k = 0; k < CostTableEntries; ++k) {
        const int modifier =
            k < TerrainTypeCount ? p._terrain_combat[k] : p._hexside_combat[k - TerrainTypeCount];
        WriteTableEntry(out, k, modifier, "%");
    }
    out << Tab << Indent << "Elevation: " << p._elevation_combat << '%' << LineEnd;
}

// Turns the stored die thresholds into separate chances. With a die of 20, fire thresholds of 2
// and 3 show a wound chance of 10% and a kill chance of (3 - 2) * 100 / 20 = 5%. A die of 0 shows
// "Undefined" for every entry.
void WriteLeaderLoss(std::ostream &out, const Pdata &p)
{
    const int die = p._leader_loss_die;
    for (const int side : Sides) {
        // The thresholds are cumulative: each chance is the step above the one before.
        const auto threshold = [&p, side](int kind) -> long long {
            // Returned as long long, so that the differences below are also taken in wide
            // arithmetic and cannot overflow before WriteShare multiplies them.
            return p._leader_loss[kind][side];
        };
        out << SideWords[side] << " Leader Loss Values" << LineEnd;
        out << Indent << "Fire Wound: ";
        WriteShare(out, threshold(LeaderFireWound), die);
        out << Tab << Indent << "Fire Kill: ";
        WriteShare(out, threshold(LeaderFireKill) - threshold(LeaderFireWound), die);
        out << LineEnd << Indent << "Melee Wound: ";
        // Melee has its own ladder that starts again from zero, so the wound threshold is used
        // whole and nothing of the fire thresholds is taken off. Thresholds of 1, 3 and 6 on a die
        // of 20 give 5%, 10% and 15%.
        WriteShare(out, threshold(LeaderMeleeWound), die);
        out << Tab << Indent << "Melee Kill: ";
        WriteShare(out, threshold(LeaderMeleeKill) - threshold(LeaderMeleeWound), die);
        out << Tab << Indent << "Melee Capture: ";
        WriteShare(out, threshold(LeaderMeleeCapture) - threshold(LeaderMeleeKill), die);
        out << LineEnd;
    }
}

void WriteHeights(std::ostream &out, const Pdata &p)
{
    out << "Height Values";
    // Heights exist for terrains only, so the loop stops before the hexside features. The man's
    // height then shares the last line.
    for (int k = 0; k < TerrainTypeCount; ++k)
        WriteTableEntry(out, k, p._terrain_height[k], " ft");
    out << Tab << Indent << "Man: " << p._man_height << " ft" << LineEnd;
}

// Five short groups form a single section. They follow each other without an empty line, because
// that line is added by ParameterReport after a whole writer has run.
void WriteWorks(std::ostream &out, const Pdata &p)
{
    out << "Breastworks Values" << LineEnd;
    out << Indent << "Movement: " << p._breastworks_movement << Tab;
    out << Indent << "Combat: " << p._breastworks_combat << '%' << Tab;
    out << Indent << "Building: " << p._breastworks_building << '%' << LineEnd;
    out << "Abatis Values" << LineEnd;
    out << Indent << "Movement: " << p._abatis_movement << Tab;
    out << Indent << "Fire: " << p._abatis_fire << '%' << LineEnd;
    out << "Trench Values" << LineEnd;
    out << Indent << "Movement: " << p._trench_movement << Tab;
    out << Indent << "Fire: " << p._trench_fire << '%' << Tab;
    out << Indent << "Construction: " << p._trench_construction << LineEnd;
    out << "Artillery Resupply Values" << LineEnd;
    out << Indent << "Union: " << p._artillery_resupply[UnionSide] << Tab;
    out << Indent << "Confederate: " << p._artillery_resupply[ConfederateSide] << LineEnd;
    out << "Bridge Values" << LineEnd;
    out << Indent << "Maximum: " << p._bridge_maximum << Tab;
    out << Indent << "Repair: " << p._bridge_repair << LineEnd;
}

void WriteWeather(std::ostream &out, const Pdata &p)
{
    out << "Weather" << LineEnd;
    // An empty list still gets a line, so the heading never stands alone.
    if (p._weather_list.Head() == nullptr) {
        out << Indent << "None" << LineEnd;
        return;
    }
    for (const auto *node = p._weather_list.Head(); node != nullptr; node = node->_next) {
        const WeatherData &w = node->_value;
        out << Indent << w._name << " (" << w._chance << "% at " << w._date.ShortText() << ')'
            << Tab;
        out << Indent << "Visibility: " << w._visibility << Tab;
        out << Indent << "Move Cost: " << w._move_cost << '%' << LineEnd;
        // Each weather takes two lines, and the deeper indent marks this one as the continuation
        // of the entry above.
        out << RangeIndent << "Attack Mod: " << w._attack_modifier << '%' << Tab;
        out << Indent << "Artillery Mod: " << w._artillery_modifier << '%' << Tab;
        out << Indent << "Flags: " << (w._flags ? "" : "None") << LineEnd;
    }
}

void WriteCasualties(std::ostream &out, const Pdata &p)
{
    out << "Casualty Calculation Multipliers" << LineEnd;
    out << Indent << "Fire Low: " << p._fire_low << Tab;
    out << Indent << "Fire High: " << p._fire_high << LineEnd;
    out << Indent << "Attack Low: " << p._attack_low << Tab;
    out << Indent << "Attack High: " << p._attack_high << LineEnd;
    out << Indent << "Defense Low: " << p._defense_low << Tab;
    out << Indent << "Defense High: " << p._defense_high << LineEnd;
}

void WriteRangeLine(std::ostream &out, double value, int range)
{
    // The value uses the stream's default format, which drops trailing zeros: 2.0 reads "2" and
    // 0.5 reads "0.5". Only range 1 takes the singular "hex".
    out << RangeIndent << value << " at " << range << (range == 1 ? " hex" : " hexes") << LineEnd;
}

// The weapon's name line, then its medium and maximum ranges.
void WriteWeaponHeader(std::ostream &out, const Pdata &p, char code, const char *max_indent)
{
    int medium = 0;
    int max = 0;
    p.WeaponRanges(code, medium, max);
    // The leading line end has two uses: it closes the "Weapon Data" heading before the first
    // weapon, and makes an empty line between one weapon and the next.
    out << LineEnd << Indent << Pdata::WeaponName(code) << ':' << LineEnd;
    out << Indent << "Med Range: " << medium << Tab << max_indent << "Max Range: " << max
        << LineEnd;
}

// Capital codes list the first range of each run of equal values up to the maximum range.
void WriteRunStarts(std::ostream &out, const Pdata &p, char code)
{
    int medium = 0;
    int max = 0;
    p.WeaponRanges(code, medium, max);
    // Starting from 0 means that zeros before the first real value print nothing. For values 5, 5,
    // 3, 3 with a maximum range of 4, the lines are "5 at 1 hex" and "3 at 3 hexes".
    double last = 0.0;
    for (int r = 1; r <= max; ++r) {
        const double value = p.WeaponValue(code, r);
        if (value == last) continue;
        WriteRangeLine(out, value, r);
        last = value;
    }
}

// The other codes list the last range of each run; a run reaching the table's end is left out.
void WriteRunEnds(std::ostream &out, const Pdata &p, char code)
{
    // Stops one short of MaxRange because each step also looks at r + 1. Values 5, 5, 3, 3, 0 give
    // "5 at 2 hexes" and "3 at 4 hexes", where WriteRunStarts would name ranges 1 and 3.
    for (int r = 1; r < Pdata::MaxRange; ++r) {
        const double value = p.WeaponValue(code, r);
        if (value != p.WeaponValue(code, r + 1)) WriteRangeLine(out, value, r);
    }
}

void WriteWeapons(std::ostream &out, const Pdata &p)
{
    // The six sign codes, from the semicolon to the at sign.
    constexpr char FirstSignCode = ';';
    constexpr char LastSignCode = '@';
    // A weapon whose value at range 1 is 0 counts as not defined and is left out of the report,
    // even if it has values at longer ranges.
    const auto listed = [&p](char code) {
        return p.WeaponValue(code, 1) != 0.0;
    };
    out << "Weapon Data";
    for (char code = 'A'; code <= 'Z'; ++code) {
        if (!listed(code)) continue;
        WriteWeaponHeader(out, p, code, Indent);
        WriteRunStarts(out, p, code);
    }
    for (char code = 'a'; code <= 'z'; ++code) {
        if (!listed(code)) continue;
        // The empty string drops the extra spaces that capital codes get before "Max Range".
        WriteWeaponHeader(out, p, code, "");
        WriteRunEnds(out, p, code);
    }
    // Sign codes get a name line but no range line, so the name is written here rather than by
    // WriteWeaponHeader.
    for (char code = FirstSignCode; code <= LastSignCode; ++code) {
        if (!listed(code)) continue;
        out << LineEnd << Indent << Pdata::WeaponName(code) << ':' << LineEnd;
        WriteRunEnds(out, p, code);
    }
}

using SectionWriter = void (*)(std::ostream &, const Pdata &);
// The order here is the order of the sections in the panel. The array takes its length from the
// list, so a new section needs only its writer added.
constexpr auto Sections = std::to_array<SectionWriter>(
    {WriteGeneral, WriteTime, WriteStacking, WriteCommand, WriteFatigue, WriteMovement,
     WriteMovementCosts, WriteChangeCosts, WriteAmmoLoss, WriteFireModifiers, WriteTerrainCombat,
     WriteLeaderLoss, WriteHeights, WriteWorks, WriteWeather, WriteCasualties, WriteWeapons});

} // namespace

std::string ParameterReport(const Pdata &pdata)
{
    XC_TRACE(TraceLevel);
    std::ostringstream text;
    // Numbers read the same whatever locale the program runs in.
    text.imbue(std::locale::classic());
    // The extra line end becomes the empty line after a section, since the writers end their own
    // last line. If no weapon is listed, it closes the "Weapon Data" heading instead.
    for (const SectionWriter write : Sections) {
        write(text, pdata);
        text << LineEnd;
    }
    return text.str();
}
