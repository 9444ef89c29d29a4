/*
 * Reads, writes and searches the order of battle, a tree of formations over leaders, units, wagons
 * and gunboats, and keeps the state of the counters that stand for its items. OB::Read builds a
 * new tree aside, checks it, and then replaces the old one. The readers add their fields to
 * _ob_check_sum and report bad data through _read_error, both shared, so two reads must not
 * overlap. OB::Write reads its own text back to get the sum. A counter points at an item without
 * owning it and is saved by its path, so its order of battle must be loaded first and outlive it.
 */
#include "src/Base/Counter.h"

#include "common/addons/lib/Logging.h"
#include "src/Base/TextBuilder.h"
#include "src/Base/ValueRange.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>

// Running sum over the tokens, numbers and names of the items being read. OB::Read and OB::Write
// zero it before they call ReadTopLevel; after a successful OB::Read it keeps the sum of the
// loaded order.
int _ob_check_sum = 0;

namespace {

// Same-echelon formations may nest, so the depth is capped to keep the recursive readers and
// walkers on the stack whatever a file holds.
constexpr int MaxItemDepth = 64;
// Strength points: an infantry or cavalry point is 25 men, a wagon point 50 supplies.
constexpr int MenPerStrengthPoint = 25;
constexpr int SuppliesPerStrengthPoint = 50;
// Worth ten wagon points: 10 x 50 supplies.
constexpr int DefaultWagonSupplies = 500;
constexpr int SideCount = 2;
// Indexed by side, 0 or 1. The word opens each top-level entry of the file; items inside a
// formation take the side of that formation.
constexpr std::array<const char *, SideCount> SideWords = {"Union", "Confederate"};
constexpr std::array<const char *, SideCount> DefaultWagonNames = {"Union Supply Wagon",
                                                                   "Rebel Supply Wagon"};
constexpr const char *CheckSumWord = "Checksum";
// Boats a gunboat counter stands for.
constexpr ValueRange BoatsValue{1, 1000};
// A file names at most this many items, and a side's strengths (men, guns and supplies) add up to
// at most this: the rules total them over a side in int arithmetic.
constexpr int MaxItems = 10000;
constexpr long long MaxSideStrength = 1000000;
// A counter's strength; a leader's holds his command rating as modified for the turn, which the
// night takes down to -1.
constexpr ValueRange CounterStrengthValue{-1, MenValue._high};

// Indexed by echelon, so the order must follow the numbering from ItemArmy to ItemBrigade. NewItem
// and CompoundItem::Write share the table.
constexpr std::array<const char *, ItemBrigade + 1> FormationTokens = {"A", "C", "D", "B"};

struct ArmLetter
{
    char _letter;
    int _arm;
    bool _emplaced;
};
// Several letters share one arm, and the reader takes any of them. UnitItem::Write uses the first
// row with the unit's arm and emplacement, so a unit read as Z is written back as I, and the order
// of the rows matters. The check sum adds the arm and not the letter, so both spellings give the
// same sum.
constexpr std::array ArmLetters = {
    ArmLetter{'I', ArmInfantry, false},      ArmLetter{'Z', ArmInfantry, false},
    ArmLetter{'S', ArmInfantry, false},      ArmLetter{'M', ArmInfantry, false},
    ArmLetter{'G', ArmInfantry, false},      ArmLetter{'A', ArmArtillery, false},
    ArmLetter{'E', ArmArtillery, true},      ArmLetter{'C', ArmCavalry, false},
    ArmLetter{'H', ArmHorseArtillery, false}};

// Wraps instead of overflowing: the sum only has to agree between writer and reader.
void AddCheckSum(long long value)
{
    _ob_check_sum = static_cast<int>(static_cast<unsigned>(_ob_check_sum) +
                                     static_cast<unsigned>(static_cast<unsigned long long>(value)));
}

// The bytes go in as unsigned, so a character above 127 adds the same amount whether char is
// signed or not. "AB" adds 65 + 66 = 131.
void AddCheckSumText(const char *text)
{
    for (const char *p = text; *p != '\0'; ++p)
        AddCheckSum(static_cast<unsigned char>(*p));
}

// Returns false so that a reader can record the error and leave in one statement. The stream is
// not touched; the overload below also sets failbit, for a value that was extracted but then
// refused.
bool Fail()
{
    _read_error = true;
    return false;
}

bool Fail(std::istream &in)
{
    in.setstate(std::ios_base::failbit);
    return Fail();
}

// Strength points scaled to men or supplies; a value that cannot be held is bad data.
bool ScalePoints(int &value, int factor)
{
    // Tested by division before the multiplication, since signed overflow is undefined. With a
    // 32-bit int and a factor of 25 the largest value accepted is 85899345, which gives
    // 2147483625.
    if (value > std::numeric_limits<int>::max() / factor ||
        value < std::numeric_limits<int>::min() / factor)
        return Fail();
    value *= factor;
    return true;
}

// A weapon code is read as the next character that is not white space.
bool IsWeaponCode(char code)
{
    return std::isspace(static_cast<unsigned char>(code)) == 0;
}

void WriteIndent(std::ostream &out, int depth)
{
    for (int i = 0; i < depth; ++i)
        out << '\t';
}

bool EqualsToken(const String &word, const char *token)
{
    return word == token;
}

// "G.n" with n a positive decimal number; 0 when the token is not of that form.
int GunboatTokenBoats(const char *token)
{
    if (token[0] != 'G' || token[1] != '.') return 0;
    const char *digits = token + 2;
    const char *end = digits + std::strlen(digits);
    // The digit test is needed because from_chars would accept a minus sign. "G.3" gives 3; "G.",
    // "G.-2" and "G.0" give 0, the last because BoatsValue starts at 1.
    if (digits == end || !std::all_of(digits, end, [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    int boats = 0;
    const auto [at, error] = std::from_chars(digits, end, boats);
    if (error != std::errc() || at != end || !BoatsValue.Contains(boats)) return 0;
    return boats;
}

std::string Lowered(const char *text)
{
    std::string lowered(text);
    for (char &c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// The first top-level supply wagon of the side.
Item *FirstSupplyItem(const ItemList &items, int side)
{
    for (const auto &item : items) {
        if (item->_side == side && item->Type() == ItemSupply) return item.get();
    }
    return nullptr;
}

// The wagon stands at the top level, without a parent, and its amount is in supplies already, so
// it must not be scaled as points.
std::unique_ptr<Item> DefaultWagon(int side)
{
    auto wagon = std::make_unique<SupplyType>(side, nullptr, false);
    wagon->_name = DefaultWagonNames[side];
    wagon->_supplies = DefaultWagonSupplies;
    return wagon;
}

struct TopLevel
{
    ItemList _items;
};

// At most MaxItems items, and per side at most MaxSideStrength men, guns and supplies together.
bool WithinTotals(const ItemList &items)
{
    List<Item *> leaves;
    List<Item *> formations;
    // CollectAll yields the items that are not formations and CollectFormations yields the
    // formations, so the two counts together cover the tree once.
    for (const auto &item : items) {
        item->CollectAll(leaves);
        item->CollectFormations(formations);
    }
    if (leaves.Count() + formations.Count() > MaxItems) return false;
    // At most MaxItems strengths of type int are added in long long, so the totals cannot overflow
    // before they are compared with the limit.
    std::array<long long, SideCount> totals{0, 0};
    for (const auto *node = leaves.Head(); node != nullptr; node = node->_next) {
        const Item *item = node->_value;
        if (item->_side == 0 || item->_side == 1)
            totals[static_cast<size_t>(item->_side)] += item->Strength();
    }
    return totals[0] <= MaxSideStrength && totals[1] <= MaxSideStrength;
}

// The items of the file after its version line, up to the end or the check-sum line.
bool ReadTopLevel(std::istream &in, bool strength_points, TopLevel &top)
{
    String word;
    // Each entry is a side word, an item token, and then whatever that item's own Read takes. A
    // file without a check-sum line is accepted: running out of words ends the loop, and that is
    // an error only if the stream has gone bad.
    while (in >> word) {
        if (word == CheckSumWord) {
            int sum = 0;
            if (!(in >> sum)) return Fail();
            // The number from the file is not added to the running sum, so the comparison covers
            // just the items above this line.
            if (sum != _ob_check_sum) {
                XC_DETAIL("check sum %d, file says %d", _ob_check_sum, sum);
                return Fail(in);
            }
            String more;
            if (in >> more) return Fail(in); // the check sum closes the file
            return !in.bad();
        }
        const auto *side_word = std::find_if(SideWords.begin(), SideWords.end(),
                                             [&word](const char *w) { return word == w; });
        if (side_word == SideWords.end()) return Fail(in);
        const int side = static_cast<int>(side_word - SideWords.begin());
        String token;
        if (!(in >> token)) return Fail();
        AddCheckSumText(token.Text());
        auto item = NewItem(side, token.Text(), nullptr, strength_points);
        // NewItem and some of the readers report bad data without marking the stream, so failbit
        // is set here on behalf of all of them.
        if (item == nullptr) return Fail(in);
        if (!item->Read(in)) return Fail(in);
        top._items.push_back(std::move(item));
    }
    return !in.bad();
}

} // namespace

// ---------------------------------------------------------------- Item

Item::Item(int side, CompoundItem *parent, bool strength_points)
    : _side(side)
    , _parent(parent)
    , _extra(0)
    , _strength_points(strength_points)
{}

Item::~Item() = default;

// The defaults from here on suit an item with no children, guns or strength; a derived type
// overrides those that differ.
int Item::Subtype() const
{
    return 0;
}
// A path that goes on below an item without children ends at that item: the steps left in the
// stream are not read.
Item *Item::Resolve(std::istream &)
{
    return this;
}
bool Item::FindPath(const Item *target, std::vector<int> &) const
{
    return target == this;
}
void Item::CollectAll(List<Item *> &list)
{
    list.Append(this);
}
void Item::CollectFormations(List<Item *> &)
{}

void Item::CollectByName(const char *text, List<Item *> &list)
{
    if (ContainsWord(Lowered(_name.Text()), Lowered(text))) list.Append(this);
}

void Item::CollectLeaders(int, List<Item *> &)
{}
int Item::Strength() const
{
    return 0;
}
int Item::Count() const
{
    return 1;
}
int Item::Rating() const
{
    return 0;
}
char Item::WeaponCode() const
{
    return ' ';
}
int Item::Arm() const
{
    return ArmNone;
}
bool Item::HasGuns() const
{
    return false;
}
Item *Item::FirstChild() const
{
    return nullptr;
}
bool Item::IsCombatOrLeader() const
{
    return false;
}
bool Item::IsEmplaced() const
{
    return false;
}
bool Item::HasLeader() const
{
    return false;
}
// True, so that leaders and wagons do not spoil a cavalry formation. CompoundItem::IsAllCavalry
// judges a child by its arm before it asks the child.
bool Item::IsAllCavalry() const
{
    return true;
}

bool Item::ReadName(std::istream &in)
{
    if (!in) return Fail();
    // An empty name: the line ends right after the last field.
    int next = in.peek();
    // The field before the name has just been read, so the next character is either the line end
    // or the separating space. The line end must be recognised before a character is dropped: if
    // it were taken for the separator, ReadLineRest would swallow the following line as the name.
    if (next == '\r') {
        in.get();
        next = in.peek();
        if (next == '\n') {
            in.get();
            _name = "";
            return true;
        }
    } else if (next == '\n') {
        in.get();
        _name = "";
        return true;
    } else if (next != std::char_traits<char>::eof()) {
        // Just one separator is dropped, so further leading spaces stay part of the name.
        in.get();
    }
    if (!ReadLineRest(in, _name)) return Fail();
    AddCheckSumText(_name.Text());
    return true;
}

int Item::Depth() const
{
    int depth = 0;
    for (const Item *up = _parent; up != nullptr; up = up->_parent)
        ++depth;
    return depth;
}

int Item::PictureNumber() const
{
    // A leader brings his picture number from the file in _extra; the others are drawn by their
    // subtype.
    return Type() == ItemLeader ? _extra : Subtype();
}

// The commander is whatever stands first in its formation, leader or not, so the methods of
// Counter test IsLeader() as well. An item at the top level has no formation and is no commander.
bool Item::IsCommander(const Item *item)
{
    return item != nullptr && item->_parent != nullptr && item->_parent->FirstChild() == item;
}

bool Item::Contains(const Item *formation, const Item *item)
{
    // The walk starts at the item itself, so a formation contains itself. Null on either side
    // gives false.
    for (const Item *up = item; up != nullptr; up = up->_parent) {
        if (up == formation) return true;
    }
    return false;
}

void Item::WriteHead(std::ostream &out, int depth, const char *token) const
{
    WriteIndent(out, depth);
    out << token;
}

void Item::WriteName(std::ostream &out) const
{
    out << ' ' << _name << '\n';
}

// ---------------------------------------------------------------- CompoundItem

CompoundItem::CompoundItem(int side, int echelon, CompoundItem *parent, bool strength_points)
    : Item(side, parent, strength_points)
    , _echelon(echelon)
{}

CompoundItem::~CompoundItem()
{
    // Children first, last to first, so none outlives the formation it names as parent.
    while (!_children.empty())
        _children.pop_back();
}

bool CompoundItem::Read(std::istream &in)
{
    XC_TRACE(TraceFrequent);
    // A top-level formation has depth 0, so formations may nest at depths 0 to 63; one at depth 64
    // is refused before its children are read.
    if (Depth() >= MaxItemDepth) return Fail();
    if (!ReadName(in)) return false;
    String word;
    // "Begin" and "End" only frame the children and are not added to the check sum.
    if (!(in >> word) || word != "Begin") return Fail();
    while (in >> word) {
        if (word == "End") return true;
        AddCheckSumText(word.Text());
        auto child = NewItem(_side, word.Text(), this, _strength_points);
        if (child == nullptr) return false;
        if (child->Type() < _echelon) return Fail(); // a corps inside a division, say
        // The child joins the list only after its whole subtree has been read. Its parent was set
        // when it was made, so Depth() already counts correctly while it reads.
        if (!child->Read(in)) return false;
        _children.push_back(std::move(child));
    }
    // A missing "End" at the end of the file is accepted.
    return !in.bad();
}

bool CompoundItem::Write(std::ostream &out, int depth) const
{
    // Tested first, because the echelon indexes FormationTokens.
    if (_echelon < ItemArmy || _echelon > ItemBrigade) return false;
    WriteHead(out, depth, FormationTokens[_echelon]);
    WriteName(out);
    WriteIndent(out, depth + 1);
    out << "Begin\n";
    for (const auto &child : _children) {
        if (!child->Write(out, depth + 1)) return false;
    }
    WriteIndent(out, depth + 1);
    out << "End\n";
    return out.good();
}

// Called when the dot after this formation's own number has been consumed; the next number picks
// one of the children.
Item *CompoundItem::Resolve(std::istream &in)
{
    return ListSpecIn(_children, in);
}

bool CompoundItem::FindPath(const Item *target, std::vector<int> &path) const
{
    if (target == this) return true;
    for (size_t i = 0; i < _children.size(); ++i) {
        if (_children[i]->FindPath(target, path)) {
            // The steps are added while the recursion returns, so they stand innermost first: the
            // third child of this formation's first child gives 3, 1. The target itself adds no
            // step.
            path.push_back(static_cast<int>(i) + 1);
            return true;
        }
    }
    return false;
}

void CompoundItem::CollectAll(List<Item *> &list)
{
    for (const auto &child : _children)
        child->CollectAll(list);
}

void CompoundItem::CollectFormations(List<Item *> &list)
{
    list.Append(this);
    for (const auto &child : _children)
        child->CollectFormations(list);
}

void CompoundItem::CollectByName(const char *text, List<Item *> &list)
{
    if (std::strstr(_name.Text(), text) != nullptr) list.Append(this);
    for (const auto &child : _children)
        child->CollectByName(text, list);
}

void CompoundItem::CollectLeaders(int side, List<Item *> &list)
{
    // Items read inside a formation take its side, so on a mismatch the whole subtree can be
    // skipped.
    if (_side != side) return;
    for (const auto &child : _children)
        child->CollectLeaders(side, list);
}

Item *CompoundItem::FirstChild() const
{
    return _children.empty() ? nullptr : _children.front().get();
}

bool CompoundItem::HasLeader() const
{
    return std::any_of(_children.begin(), _children.end(),
                       [](const auto &child) { return child->Type() == ItemLeader; });
}

bool CompoundItem::IsAllCavalry() const
{
    // Horse artillery, leaders and wagons do not spoil it.
    for (const auto &child : _children) {
        const int arm = child->Arm();
        if (arm == ArmInfantry || arm == ArmArtillery || child->Type() == ItemGunboat) return false;
        if (!child->IsAllCavalry()) return false;
    }
    // A formation without children counts as all cavalry, since nothing in it speaks against that.
    return true;
}

// ---------------------------------------------------------------- Leader

Leader::Leader(int side, CompoundItem *parent)
    : Item(side, parent, false)
    , _command(0)
    , _leadership(0)
{}

bool Leader::Read(std::istream &in)
{
    if (!ReadInRange(in, _command, RatingValue) || !ReadInRange(in, _leadership, RatingValue) ||
        !(in >> _extra))
        return Fail();
    AddCheckSum(_command);
    AddCheckSum(_leadership);
    AddCheckSum(_extra);
    return ReadName(in);
}

bool Leader::Write(std::ostream &out, int depth) const
{
    WriteHead(out, depth, "L");
    out << ' ' << _command << ' ' << _leadership << ' ' << _extra;
    WriteName(out);
    return out.good();
}

void Leader::CollectLeaders(int side, List<Item *> &list)
{
    if (_side == side) list.Append(this);
}

// ---------------------------------------------------------------- UnitItem

UnitItem::UnitItem(int side, CompoundItem *parent, bool strength_points)
    : Item(side, parent, strength_points)
    , _strength(0)
    , _quality(0)
    , _arm(ArmInfantry)
    , _weapon(' ')
    , _art(0)
    , _emplaced(false)
{}

bool UnitItem::Read(std::istream &in)
{
    String letter;
    if (!(in >> _strength >> _quality >> letter)) return Fail();
    const auto *arm = std::find_if(ArmLetters.begin(), ArmLetters.end(), [&letter](const auto &a) {
        return letter.Length() == 1 && letter.Text()[0] == a._letter;
    });
    if (arm == ArmLetters.end()) return Fail();
    // Set before the strength is scaled and tested, because both steps go by the arm: HasGuns()
    // chooses between the range for guns and the range for men.
    _arm = arm->_arm;
    _emplaced = arm->_emplaced;
    if (!(in >> _weapon >> _extra >> _art)) return Fail();
    // Older files give foot and horse in points: 16 points become 16 x 25 = 400 men. Guns are
    // plain counts in either form. Scaling comes before the range test and the check sum, so both
    // see men.
    if (_strength_points && (_arm == ArmInfantry || _arm == ArmCavalry) &&
        !ScalePoints(_strength, MenPerStrengthPoint))
        return false;
    if (!(HasGuns() ? GunsValue : MenValue).Contains(_strength) || !RatingValue.Contains(_quality))
        return Fail(in);
    AddCheckSum(_strength);
    AddCheckSum(_quality);
    AddCheckSum(_arm);
    AddCheckSum(_emplaced ? 1 : 0);
    AddCheckSum(static_cast<unsigned char>(_weapon));
    AddCheckSum(_extra);
    AddCheckSum(_art);
    return ReadName(in);
}

bool UnitItem::Write(std::ostream &out, int depth) const
{
    const auto *arm = std::find_if(ArmLetters.begin(), ArmLetters.end(), [this](const auto &a) {
        return a._arm == _arm && a._emplaced == _emplaced;
    });
    // A blank weapon code could not be read back, as the reader skips white space, so a unit that
    // still holds the constructor's ' ' is refused.
    if (arm == ArmLetters.end() || !IsWeaponCode(_weapon)) return false;
    WriteHead(out, depth, "U");
    out << ' ' << _strength << ' ' << _quality << ' ' << arm->_letter << ' ' << _weapon << ' '
        << _extra << ' ' << _art;
    WriteName(out);
    return out.good();
}

bool UnitItem::HasGuns() const
{
    return _arm == ArmArtillery || _arm == ArmHorseArtillery;
}

// ---------------------------------------------------------------- SupplyType

SupplyType::SupplyType(int side, CompoundItem *parent, bool strength_points)
    : Item(side, parent, strength_points)
    , _supplies(0)
{}

bool SupplyType::Read(std::istream &in)
{
    if (!(in >> _supplies >> _extra)) return Fail();
    // Ten points become 10 x 50 = 500 supplies; the range test and the check sum work on the
    // scaled number.
    if (_strength_points && !ScalePoints(_supplies, SuppliesPerStrengthPoint)) return false;
    if (!MenValue.Contains(_supplies)) return Fail(in);
    AddCheckSum(_supplies);
    AddCheckSum(_extra);
    return ReadName(in);
}

bool SupplyType::Write(std::ostream &out, int depth) const
{
    WriteHead(out, depth, "S");
    out << ' ' << _supplies << ' ' << _extra;
    WriteName(out);
    return out.good();
}

// ---------------------------------------------------------------- Gunboat

Gunboat::Gunboat(int side, CompoundItem *parent, int boats)
    : Item(side, parent, false)
    , _strength(0)
    , _boats(boats)
    , _quality(0)
    , _weapon(' ')
    , _art(0)
{}

bool Gunboat::Read(std::istream &in)
{
    if (!ReadInRange(in, _strength, GunsValue) || !ReadInRange(in, _quality, RatingValue) ||
        !(in >> _weapon >> _extra >> _art))
        return Fail();
    AddCheckSum(_strength);
    AddCheckSum(_quality);
    AddCheckSum(static_cast<unsigned char>(_weapon));
    AddCheckSum(_extra);
    AddCheckSum(_art);
    return ReadName(in);
}

bool Gunboat::Write(std::ostream &out, int depth) const
{
    if (_boats < 1 || !IsWeaponCode(_weapon)) return false;
    WriteIndent(out, depth);
    out << 'G';
    // A single boat is written as plain "G" and more as "G.n", two forms that NewItem reads back
    // to the same count.
    if (_boats != 1) out << '.' << _boats;
    out << ' ' << _strength << ' ' << _quality << ' ' << _weapon << ' ' << _extra << ' ' << _art;
    WriteName(out);
    return out.good();
}

// ---------------------------------------------------------------- tree helpers

std::unique_ptr<Item> NewItem(int side, const char *token, CompoundItem *parent,
                              bool strength_points)
{
    const String word(token);
    for (int echelon = ItemArmy; echelon <= ItemBrigade; ++echelon) {
        if (EqualsToken(word, FormationTokens[echelon]))
            return std::make_unique<CompoundItem>(side, echelon, parent, strength_points);
    }
    if (EqualsToken(word, "L")) return std::make_unique<Leader>(side, parent);
    if (EqualsToken(word, "U")) return std::make_unique<UnitItem>(side, parent, strength_points);
    if (EqualsToken(word, "S")) return std::make_unique<SupplyType>(side, parent, strength_points);
    if (EqualsToken(word, "G")) return std::make_unique<Gunboat>(side, parent, 1);
    if (const int boats = GunboatTokenBoats(token); boats > 0)
        return std::make_unique<Gunboat>(side, parent, boats);
    // An unknown token ends here, and so does a "G.n" whose count is malformed or out of range.
    Fail();
    return nullptr;
}

Item *ListSpecIn(const ItemList &items, std::istream &in)
{
    int n = 0;
    // Steps count from 1, so 0 and numbers past the end of the list are errors.
    if (!(in >> n) || n < 1 || n > static_cast<int>(items.size())) {
        Fail();
        return nullptr;
    }
    Item *item = items[n - 1].get();
    // Each level handles one number. For "2.1.3" this call takes the second item, drops the dot
    // and lets that item resolve "1.3" among its children. Without a dot the item itself is the
    // answer, even when it is a formation.
    if (in.peek() != '.') return item;
    in.get();
    return item->Resolve(in);
}

const char *StrengthUnitName(const Item *item, int n)
{
    // Zero and negative numbers take the plural.
    const bool one = n == 1;
    if (item != nullptr && item->Type() == ItemSupply) return one ? "Supply" : "Supplies";
    if (item != nullptr && item->HasGuns()) return one ? "Gun" : "Guns";
    return one ? "Man" : "Men";
}

const char *UnitKindName(const Item *item)
{
    if (item == nullptr) return "Unknown";
    if (item->Type() == ItemSupply) return "Wagons";
    if (item->Type() == ItemGunboat) return "Gunboats";
    switch (item->Arm()) {
    case ArmInfantry:
        return "Infantry";
    case ArmArtillery:
        return "Artillery";
    case ArmCavalry:
        return "Cavalry";
    case ArmHorseArtillery:
        return "Horse Art";
    default:
        return "Unknown";
    }
}

String ItemExtraText(const Item *)
{
    return String();
}

double GunboatFactor(const Item *item, int boats)
{
    constexpr std::array<double, 6> Factors = {0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
    if (item == nullptr || item->Type() != ItemGunboat) return 0.0;
    // The table covers one to six boats: 3 boats give Factors[2] = 0.6, while 7 give 0.0, the same
    // as an item that is not a gunboat.
    if (boats < 1 || boats > static_cast<int>(Factors.size())) return 0.0;
    return Factors[boats - 1];
}

bool ReadLineRest(std::istream &in, String &text)
{
    if (!in) return false;
    std::string line;
    for (;;) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof()) {
            if (in.bad()) return false;
            // Reading past the end sets failbit. It is cleared so that a last line without a
            // newline still counts as read; eofbit stays, so the next extraction fails as usual.
            in.clear(in.rdstate() & ~std::ios_base::failbit);
            break;
        }
        if (c == '\n') break;
        // A String cannot hold a NUL; the line would not read back as it was.
        if (c == '\0' || static_cast<int>(line.size()) >= String::MaxLineLength) return Fail(in);
        line.push_back(static_cast<char>(c));
    }
    // Lines ending in CR LF leave a carriage return here. It is removed only now, so it has
    // already counted towards the length limit.
    while (!line.empty() && line.back() == '\r')
        line.pop_back();
    text = String(line);
    return true;
}

bool ReadItemPath(std::istream &in, std::string &path)
{
    path.clear();
    std::istream::sentry sentry(in); // skips leading white space
    if (!sentry) return Fail();
    for (;;) {
        const int c = in.peek();
        if (c == std::char_traits<char>::eof()) {
            in.clear(in.rdstate() & ~std::ios_base::failbit);
            break;
        }
        // The white space that ends the path stays in the stream for the next extraction. The
        // length is tested before a character is added, so a path of exactly MaxPathLength
        // characters is still accepted.
        if (std::isspace(c)) break;
        if (static_cast<int>(path.size()) >= OB::MaxPathLength) return Fail(in);
        path.push_back(static_cast<char>(in.get()));
    }
    if (path.empty()) return Fail(in);
    return true;
}

// ---------------------------------------------------------------- OB

OB::OB()
    : _version(WriterVersion)
    , _supply{nullptr, nullptr}
{}

OB::~OB()
{
    Clear();
}

// The _supply pointers aim into the tree, so they must be reset together with it. The check sum is
// zeroed as well, which is why Read carries its own copy across this call.
void OB::Clear()
{
    while (!_items.empty())
        _items.pop_back();
    _supply[0] = nullptr;
    _supply[1] = nullptr;
    _ob_check_sum = 0;
}

bool OB::Read(std::istream &in)
{
    XC_TRACE(TraceLevel);
    _ob_check_sum = 0;
    int version = 0;
    if (!(in >> version) || version < 1 || version > WriterVersion) return Fail();
    String rest;
    if (!ReadLineRest(in, rest)) return Fail();
    // The new items gather in a local, so a file that fails leaves the loaded items, the version
    // and the wagon pointers as they were.
    TopLevel top;
    // Older files give strengths in strength points.
    if (!ReadTopLevel(in, version < WriterVersion, top)) return Fail();
    // The rules total a side's strengths in int arithmetic.
    if (!WithinTotals(top._items)) {
        XC_DETAIL("more than %d items, or a side stronger than %lld", MaxItems, MaxSideStrength);
        return Fail(in);
    }
    const int check_sum = _ob_check_sum;
    Clear();
    _ob_check_sum = check_sum;
    _version = version;
    _items = std::move(top._items);
    for (int side = 0; side < SideCount; ++side) {
        // Only top-level wagons count. A side whose wagons all lie inside formations gets a
        // default wagon too.
        _supply[side] = FirstSupplyItem(_items, side);
        if (_supply[side] != nullptr) continue;
        // Every side needs a wagon item: captured wagons and the path searches take it.
        _items.push_back(DefaultWagon(side));
        // The list holds owning pointers, so growing it moves those and not the items: the pointer
        // stored for side 0 stays valid when a wagon is appended for side 1.
        _supply[side] = _items.back().get();
    }
    return true;
}

bool OB::Write(std::ostream &out) const
{
    XC_TRACE(TraceLevel);
    // The items go into a string first, so nothing reaches the output until all of them have been
    // written and read back.
    std::ostringstream body;
    for (const auto &item : _items) {
        if (item->_side < 0 || item->_side >= SideCount) return false;
        body << SideWords[item->_side] << ' ';
        if (!item->Write(body, 0)) return false;
    }
    for (int side = 0; side < SideCount; ++side) {
        // Writes the same wagon that Read would add for a side without one, without changing this
        // order of battle. It goes into the body, so the check sum covers it.
        if (FirstSupplyItem(_items, side) != nullptr) continue;
        const auto wagon = DefaultWagon(side);
        body << SideWords[side] << ' ';
        wagon->Write(body, 0);
    }
    // The check sum is what the reader will add up: read the items back to get it, which also
    // proves that what is written can be read.
    const int saved_sum = _ob_check_sum;
    const bool saved_error = _read_error;
    _ob_check_sum = 0;
    std::istringstream again(body.str());
    TopLevel top;
    // No scaling here: the strengths in memory are already men and supplies, and the file gets the
    // current version number.
    const bool readable = ReadTopLevel(again, false, top);
    const int check_sum = _ob_check_sum;
    // The trial read used the shared sum and error flag. Both are put back before the result is
    // judged, so that a refused write does not look like a failed read.
    _ob_check_sum = saved_sum;
    _read_error = saved_error;
    if (!readable) return false;
    out << WriterVersion << '\n' << body.str() << CheckSumWord << ' ' << check_sum << '\n';
    return out.good();
}

Item *OB::FindItem(const char *text) const
{
    std::istringstream in(text != nullptr ? text : "");
    return ListSpecIn(_items, in);
}

Item *OB::FindItemByName(const char *name) const
{
    if (name == nullptr) return nullptr;
    // Depth first, each formation before its children: tree order.
    std::vector<Item *> stack;
    // Pushed last to first, so that the first item comes off the stack first; children are pushed
    // the same way.
    for (auto item = _items.rbegin(); item != _items.rend(); ++item)
        stack.push_back(item->get());
    while (!stack.empty()) {
        Item *at = stack.back();
        stack.pop_back();
        if (at->_name == name) return at;
        if (const auto *formation = dynamic_cast<const CompoundItem *>(at)) {
            for (auto child = formation->_children.rbegin(); child != formation->_children.rend();
                 ++child)
                stack.push_back(child->get());
        }
    }
    return nullptr;
}

Item *OB::FindItemByPathOrName(const char *text) const
{
    if (text == nullptr || *text == '\0') return nullptr;
    // Text made of digits and dots alone is taken as a path, so an item named "12" is looked up by
    // position here and not by name.
    const bool is_path = std::all_of(text, text + std::strlen(text),
                                     [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    if (!is_path) return FindItemByName(text);
    // A path that leads nowhere makes FindItem set _read_error. That flag belongs to file reading,
    // so a mere lookup puts it back.
    const bool saved_error = _read_error;
    Item *item = FindItem(text);
    _read_error = saved_error;
    return item;
}

String OB::PathOf(const Item *item) const
{
    TextBuilder text;
    AppendPathOf(text, item);
    return String(std::string(text.View()));
}

void OB::AppendPathOf(TextBuilder &text, const Item *item) const
{
    // Up the parents, each step finding the item among its siblings: a battle file names every
    // counter's item, and a search of the whole tree for each made writing one quadratic.
    const auto position = [](const ItemList &list, const Item *wanted) {
        const auto found = std::find_if(list.begin(), list.end(), [wanted](const auto &entry) {
            return entry.get() == wanted;
        });
        return found == list.end() ? 0 : static_cast<int>(found - list.begin()) + 1;
    };
    // The steps from the item up; an order of battle is a few levels deep, so they fit a small
    // array but for an odd file, which takes the vector.
    std::array<int, 16> few{};
    std::vector<int> many;
    size_t depth = 0;
    const Item *at = item;
    for (; at != nullptr && at->_parent != nullptr; at = at->_parent) {
        const int n = position(at->_parent->_children, at);
        // Steps count from 1, so 0 is free to stand for an item that is not in this order of
        // battle. Nothing has been added to the text yet, so the 0 is the whole path.
        if (n == 0) {
            text.Char('0');
            return;
        }
        if (depth < few.size())
            few[depth] = n;
        else
            many.push_back(n);
        ++depth;
    }
    const int top = at == nullptr ? 0 : position(_items, at);
    if (top == 0) {
        text.Char('0');
        return;
    }
    text.Number(top);
    // The steps were gathered from the item up, so they are written backwards. For the third child
    // of the first child of the second top-level item, few holds 3, 1 and top is 2, which gives
    // "2.1.3". Past the 16 entries of few, step 16 is many[0].
    for (size_t step = depth; step-- > 0;) {
        text.Char('.');
        text.Number(step < few.size() ? few[step] : many[step - few.size()]);
    }
}

void OB::CollectAll(List<Item *> &list) const
{
    // Emptied first, so the caller gets the items of this order of battle alone, in tree order.
    list.Clear();
    for (const auto &item : _items)
        item->CollectAll(list);
}

void OB::CollectFormations(List<Item *> &list) const
{
    list.Clear();
    for (const auto &item : _items)
        item->CollectFormations(list);
}

void OB::CollectByName(const char *text, List<Item *> &list) const
{
    list.Clear();
    for (const auto &item : _items)
        item->CollectByName(text != nullptr ? text : "", list);
}

Item *OB::SupplyItem(int side) const
{
    // A side other than 0 or 1 gives null, so callers need not test the range first.
    return side >= 0 && side < SideCount ? _supply[side] : nullptr;
}

// ---------------------------------------------------------------- Counter

Counter::Counter()
    : _item(nullptr)
    , _facing(DirectionUp)
    , _position(DirectionUp)
    , _strength(0)
    , _fatigue(0)
    , _movement_used(0)
    , _flags(0)
    , _flags2(0)
{}

// Starts with the item's strength, or 0 without an item. Emplaced guns get their flag at once,
// because other methods ask the counter's flag and not the item.
Counter::Counter(Item *item)
    : _item(item)
    , _facing(DirectionUp)
    , _position(DirectionUp)
    , _strength(item != nullptr ? item->Strength() : 0)
    , _fatigue(0)
    , _movement_used(0)
    , _flags(item != nullptr && item->IsEmplaced() ? CounterEmplaced : 0)
    , _flags2(0)
{}

void Counter::TurnClockwise()
{
    _facing = _facing.Clockwise();
}
void Counter::TurnCounterClockwise()
{
    _facing = _facing.CounterClockwise();
}
void Counter::TurnAbout()
{
    _facing = _facing.Opposite();
}

void Counter::ToggleFormation()
{
    if (IsColumn()) {
        ClearFlags(CounterColumn);
        return;
    }
    // Going into column ends skirmishing, and leaving the column does not bring it back.
    ClearFlags(CounterSkirmishers);
    SetFlags(CounterColumn);
}

void Counter::ToggleSkirmishers()
{
    _flags ^= CounterSkirmishers;
}

void Counter::SetDisrupted(bool temporary)
{
    if (temporary) {
        // A permanent disruption is not made temporary by a second cause.
        if (!IsDisrupted()) {
            // The temporary mark is kept in _flags2, apart from the disruption it describes, so
            // the two must be set and cleared together.
            _flags2 |= CounterTemporaryDisruption;
            SetFlags(CounterDisrupted);
        }
        return;
    }
    // A lasting cause overrides a temporary one: the mark goes and the disruption stays.
    _flags2 &= ~CounterTemporaryDisruption;
    SetFlags(CounterDisrupted);
}

void Counter::ClearDisrupted()
{
    ClearFlags(CounterDisrupted);
    _flags2 &= ~CounterTemporaryDisruption;
}

void Counter::Rally()
{
    // A rallied counter is not back in good order at once: the rout turns into a disruption
    // without the temporary mark.
    ClearFlags(CounterRouted);
    SetDisrupted(false);
    SetFlags(CounterMoraleChecked);
}

void Counter::Disorder()
{
    // Without this test a routed counter would end up both routed and disrupted, a pair that
    // Rout() avoids by clearing the disruption.
    if (IsRouted() || IsUncrewed()) return;
    SetDisrupted(false);
    ClearFlags(CounterBuildingWorks | CounterAttacking);
}

void Counter::Rout()
{
    // Leaving early also keeps a second rout from turning the counter about again, back to its
    // earlier facing.
    if (IsRouted() || IsUncrewed()) return;
    _flags2 &= ~CounterTemporaryDisruption;
    ClearFlags(CounterAttacking | CounterFixed | CounterDisrupted | CounterBuildingWorks |
               CounterSkirmishers);
    SetFlags(CounterRouted);
    TurnAbout();
    // A counter routs into column, except an emplaced one, whose column flag is left alone.
    if (!Has(CounterEmplaced)) SetFlags(CounterColumn);
}

String Counter::Name() const
{
    if (_item == nullptr) return String("None");
    // The leader test is needed because on guns the same bit marks an overrun battery.
    if (IsLeader() && Has(CounterReplacementLeader)) return String("Replacement Leader");
    return _item->_name;
}

int Counter::RatingOrOne() const
{
    // A counter without an item rates 1 too, so the result can be used without testing for null.
    if (_item == nullptr || Has(CounterReplacementLeader | CounterUncrewed | CounterRecrewed))
        return 1;
    return _item->Rating();
}

Item *Counter::Formation() const
{
    if (_item == nullptr) return nullptr;
    Item *parent = _item->_parent;
    // A top-level item has nothing above it and stands as its own formation.
    if (parent == nullptr) return _item;
    // An acting commander leads the next formation up.
    if (IsLeader() && Item::IsCommander(_item) && Has(CounterActingCommander))
        return parent->_parent != nullptr ? parent->_parent : parent;
    return parent;
}

bool Counter::IsCommandingLeader() const
{
    return IsLeader() &&
           (Item::IsCommander(_item) || Has(CounterReplacementLeader | CounterActingCommander));
}

bool Counter::CommandsFormation(const Item *formation) const
{
    if (!IsCommandingLeader()) return false;
    const Item *leader = _item;
    // An acting commander works one level higher. His formation takes his place here, so
    // leader->_parent below is the formation above his own.
    if (Has(CounterActingCommander) && Item::IsCommander(_item)) leader = _item->_parent;
    for (const Item *up = formation; up != nullptr; up = up->_parent) {
        // The nearest formation upwards that has a leader among its direct children decides. A
        // brigade without one answers to the leader of its division; a brigade with one does not,
        // so the division's leader gets false for it.
        if (up->HasLeader()) return up == leader->_parent;
    }
    return false;
}

bool Counter::LeadsFormationOf(const Item *item) const
{
    return item != nullptr && CommandsFormation(item->_parent);
}

bool Counter::IsSuperiorLeaderOf(const Item *item) const
{
    if (!IsLeader() || item == nullptr || item->_parent == nullptr) return false;
    const Item *formation = _item->_parent;
    if (formation != nullptr && Item::IsCommander(_item) && Has(CounterActingCommander))
        formation = formation->_parent;
    if (formation == nullptr) return false;
    // Starts two levels above the item, so the leader of its own formation is not its superior,
    // while the leader of a division is superior to a unit in one of its brigades. Unlike in
    // CommandsFormation, leaders in between do not end the search.
    for (const Item *up = item->_parent->_parent; up != nullptr; up = up->_parent) {
        if (up == formation) return true;
    }
    return false;
}

bool Counter::Write(std::ostream &out, const OB &ob) const
{
    TextBuilder text;
    AppendText(text, ob);
    out << text.View();
    return out.good();
}

void Counter::AppendText(TextBuilder &text, const OB &ob) const
{
    // A melee attack in preparation is never saved.
    ob.AppendPathOf(text, _item);
    text.Char(' ');
    text.Numbers(' ', _facing.Value(), _position.Value(), _strength, _fatigue, _movement_used,
                 _flags & ~CounterAttacking);
    text.Number(_flags2);
}

bool Counter::Read(std::istream &in, const OB &ob, bool with_flags2)
{
    XC_TRACE(TraceFrequent);
    std::string path;
    if (!ReadItemPath(in, path)) return false;
    Item *item = ob.FindItem(path.c_str());
    // Counters stand for single items, so a path that ends at a formation is refused like one that
    // leads nowhere.
    if (item == nullptr || item->IsFormation()) return Fail(in);
    // The fields are read into a local counter, so a failure leaves this one unchanged. The item
    // has to be known first, because the leader test and Repair() depend on it.
    Counter read(item);
    int facing = 0;
    int position = 0;
    // A facing or stack position is one direction or None: the rules turn it step by step.
    if (!(in >> facing) || !IsDirectionOrNone(facing) || !(in >> position) ||
        !IsDirectionOrNone(position) || !ReadInRange(in, read._strength, CounterStrengthValue) ||
        !ReadInRange(in, read._fatigue, FatigueValue) ||
        !ReadInRange(in, read._movement_used, MovementUsedValue) || !(in >> read._flags))
        return Fail();
    read._facing = facing;
    read._position = position;
    read._flags2 = 0;
    if (with_flags2 && !(in >> read._flags2)) return Fail();
    // CounterStrengthValue admits -1 for the sake of leaders; for other items it is refused here.
    if (read._strength < 0 && !read.IsLeader()) return Fail(in);
    read.Repair();
    *this = read;
    return true;
}

void Counter::Repair()
{
    // Each of the two directions stands in for the other when it is None; if both are None, both
    // stay so. The item must not be null in this method, which Read has made sure of.
    if (_facing == DirectionNone) _facing = _position;
    if (_position == DirectionNone) _position = _facing;
    // A counter never exceeds its order-of-battle strength; a leader's holds his rating.
    if (_item->Strength() < _strength && !IsLeader()) _strength = _item->Strength();
    if (_item->Type() == ItemSupply) SetFlags(CounterColumn);
    // The flags from the file have replaced those the constructor set, so the emplacement is taken
    // from the item again.
    if (_item->IsEmplaced()) {
        ClearFlags(CounterFixed);
        SetFlags(CounterEmplaced);
    }
    if (!IsLeader()) {
        ClearFlags(CounterActingCommander);
        // On guns the same bit marks a battery overrun this turn, a state a saved battle keeps.
        if (!_item->HasGuns()) ClearFlags(CounterReplacementLeader);
    }
    // Agrees with Disorder() and Rout(), which leave uncrewed counters alone: guns without a crew
    // are neither disrupted nor routed, and not in column.
    if (_item->HasGuns() && IsUncrewed())
        ClearFlags(CounterColumn | CounterDisrupted | CounterRouted);
    // Only foot and horse build works or repair bridges: the commands refuse everyone else, and
    // the turn's works would take a wagon out of its column.
    const bool foot_or_horse =
        _item->Type() == ItemUnit && (_item->Arm() == ArmInfantry || _item->Arm() == ArmCavalry);
    if (!foot_or_horse) ClearFlags(CounterBuildingWorks | CounterRepairingBridge);
}
