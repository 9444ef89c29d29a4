#pragma once
// The order of battle (the fixed tree of formations, leaders, units, wagons and gunboats read from
// an order-of-battle file) and the counters that stand for its items on the map.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/List.h"
#include "src/Base/Direction.h"
#include "src/Base/ValueRange.h"

#include <iosfwd>
#include <memory>
#include <vector>

class TextBuilder;

class CompoundItem;
class Item;

// Item kinds as Item::Type answers them; a formation's kind is its echelon.
constexpr int ItemArmy = 0;
constexpr int ItemCorps = 1;
constexpr int ItemDivision = 2;
constexpr int ItemBrigade = 3;
constexpr int ItemLeader = 4;
constexpr int ItemUnit = 5;
constexpr int ItemSupply = 6;
constexpr int ItemGunboat = 7;

// Arms of a combat unit.
constexpr int ArmNone = -1;
constexpr int ArmInfantry = 0;
constexpr int ArmArtillery = 1;
constexpr int ArmCavalry = 2;
constexpr int ArmHorseArtillery = 3;

// The order-of-battle check sum: cleared by OB::Clear, grown by every item reader.
extern int _ob_check_sum;

using ItemList = std::vector<std::unique_ptr<Item>>;

// One node of the order of battle; formations own their children, the OB the top-level items.
class Item
{
public:
    Item(int side, CompoundItem *parent, bool strength_points);
    Item(const Item &) = delete;
    Item &operator=(const Item &) = delete;
    virtual ~Item();

    virtual int Type() const = 0;
    [[nodiscard]] virtual bool Read(std::istream &in) = 0;
    virtual bool Write(std::ostream &out, int depth) const = 0;
    virtual int Subtype() const;
    virtual Item *Resolve(std::istream &in);
    virtual bool FindPath(const Item *target, std::vector<int> &path) const;
    virtual void CollectAll(List<Item *> &list);
    virtual void CollectFormations(List<Item *> &list);
    virtual void CollectByName(const char *text, List<Item *> &list);
    virtual void CollectLeaders(int side, List<Item *> &list);
    virtual int Strength() const;
    virtual int Count() const;
    virtual int Rating() const;
    virtual char WeaponCode() const;
    virtual int Arm() const;
    virtual bool HasGuns() const;
    virtual Item *FirstChild() const;
    virtual bool IsCombatOrLeader() const;
    virtual bool IsEmplaced() const;
    virtual bool HasLeader() const;
    virtual bool IsAllCavalry() const;

    // Skips one separating character and takes the rest of the line, adding it to the check sum.
    [[nodiscard]] bool ReadName(std::istream &in);
    bool IsFormation() const { return Type() <= ItemBrigade; }
    // Formations between this item and the top (0 for a top-level item).
    int Depth() const;
    // The picture cell of the information panel: a leader's portrait is its extra value, a unit's
    // or gunboat's picture its art variant.
    int PictureNumber() const;

    // The item has a parent and is that parent's first child.
    static bool IsCommander(const Item *item);
    // Walking up from the item, itself first, meets the formation.
    static bool Contains(const Item *formation, const Item *item);

    int _side;
    String _name;
    CompoundItem *_parent;
    int _extra;
    bool _strength_points;

protected:
    // Writes the depth's tabs and the kind token.
    void WriteHead(std::ostream &out, int depth, const char *token) const;
    void WriteName(std::ostream &out) const;
};

// Army, corps, division or brigade; the first child is by convention its commander.
class CompoundItem : public Item
{
public:
    CompoundItem(int side, int echelon, CompoundItem *parent, bool strength_points);
    ~CompoundItem() override;

    int Type() const override { return _echelon; }
    [[nodiscard]] bool Read(std::istream &in) override;
    bool Write(std::ostream &out, int depth) const override;
    Item *Resolve(std::istream &in) override;
    bool FindPath(const Item *target, std::vector<int> &path) const override;
    void CollectAll(List<Item *> &list) override;
    void CollectFormations(List<Item *> &list) override;
    void CollectByName(const char *text, List<Item *> &list) override;
    void CollectLeaders(int side, List<Item *> &list) override;
    Item *FirstChild() const override;
    bool HasLeader() const override;
    bool IsAllCavalry() const override;

    int _echelon;
    ItemList _children;
};

class Leader : public Item
{
public:
    Leader(int side, CompoundItem *parent);

    int Type() const override { return ItemLeader; }
    [[nodiscard]] bool Read(std::istream &in) override;
    bool Write(std::ostream &out, int depth) const override;
    void CollectLeaders(int side, List<Item *> &list) override;
    int Strength() const override { return _command; }
    int Rating() const override { return _leadership; }
    bool IsCombatOrLeader() const override { return true; }

    int _command;
    int _leadership;
};

class UnitItem : public Item
{
public:
    UnitItem(int side, CompoundItem *parent, bool strength_points);

    int Type() const override { return ItemUnit; }
    [[nodiscard]] bool Read(std::istream &in) override;
    bool Write(std::ostream &out, int depth) const override;
    int Subtype() const override { return _art; }
    int Strength() const override { return _strength; }
    int Rating() const override { return _quality; }
    char WeaponCode() const override { return _weapon; }
    int Arm() const override { return _arm; }
    bool HasGuns() const override;
    bool IsCombatOrLeader() const override { return true; }
    bool IsEmplaced() const override { return _emplaced; }

    int _strength;
    int _quality;
    int _arm;
    char _weapon;
    int _art;
    bool _emplaced;
};

class SupplyType : public Item
{
public:
    SupplyType(int side, CompoundItem *parent, bool strength_points);

    int Type() const override { return ItemSupply; }
    [[nodiscard]] bool Read(std::istream &in) override;
    bool Write(std::ostream &out, int depth) const override;
    int Strength() const override { return _supplies; }

    int _supplies;
};

class Gunboat : public Item
{
public:
    Gunboat(int side, CompoundItem *parent, int boats);

    int Type() const override { return ItemGunboat; }
    [[nodiscard]] bool Read(std::istream &in) override;
    bool Write(std::ostream &out, int depth) const override;
    int Subtype() const override { return _art; }
    int Strength() const override { return _strength; }
    int Count() const override { return _boats; }
    int Rating() const override { return _quality; }
    char WeaponCode() const override { return _weapon; }
    bool HasGuns() const override { return true; }
    bool IsCombatOrLeader() const override { return true; }

    int _strength;
    int _boats;
    int _quality;
    char _weapon;
    int _art;
};

// A new item for a kind token ("A", "C", "D", "B", "L", "U", "S", "G", "G.n"), or null with the
// read-error flag set for any other token.
std::unique_ptr<Item> NewItem(int side, const char *token, CompoundItem *parent,
                              bool strength_points);
// The n-th item of the list (from 1), continued through a dotted path by Item::Resolve.
Item *ListSpecIn(const ItemList &items, std::istream &in);

const char *StrengthUnitName(const Item *item, int n);
const char *UnitKindName(const Item *item);
String ItemExtraText(const Item *item);
double GunboatFactor(const Item *item, int boats);

// The order of battle of both sides.
class OB
{
public:
    // The version the writer writes; older files give strengths in strength points.
    static constexpr int WriterVersion = 3;
    // Item paths in files are single words of at most this many characters.
    static constexpr int MaxPathLength = 255;

    OB();
    OB(const OB &) = delete;
    OB &operator=(const OB &) = delete;
    ~OB();

    void Clear();
    // Reads a whole file; on failure the previous contents stay and the read-error flag is set.
    [[nodiscard]] bool Read(std::istream &in);
    bool Write(std::ostream &out) const;

    // The item a dotted path such as 2.1.3 names; null and the read-error flag when none.
    Item *FindItem(const char *text) const;
    // The first item in tree order, formations included, whose name is exactly the text.
    Item *FindItemByName(const char *name) const;
    // A dotted path when the text is one, else a name; never touches the read-error flag.
    Item *FindItemByPathOrName(const char *text) const;
    // The dotted path of the item, "0" when it is not in this order of battle.
    String PathOf(const Item *item) const;
    // The same path appended to a text, for writers that build a whole battle in one text.
    void AppendPathOf(TextBuilder &text, const Item *item) const;

    void CollectAll(List<Item *> &list) const;
    void CollectFormations(List<Item *> &list) const;
    void CollectByName(const char *text, List<Item *> &list) const;

    Item *SupplyItem(int side) const;

    int _version;
    ItemList _items;
    Item *_supply[2];
};

// The rest of the line without its line end or the carriage returns before it; the end of the
// stream ends the line. Fails on a broken stream, a NUL byte or a line over String::MaxLineLength.
[[nodiscard]] bool ReadLineRest(std::istream &in, String &text);

// Reads one item path word; a word over OB::MaxPathLength characters fails the stream and sets the
// read-error flag.
[[nodiscard]] bool ReadItemPath(std::istream &in, std::string &path);

// State flags of a counter, as battle files store them.
constexpr unsigned CounterRouted = 0x1;
constexpr unsigned CounterFired = 0x2;
constexpr unsigned CounterLowAmmo = 0x4;
constexpr unsigned CounterMeleed = 0x8;
constexpr unsigned CounterMoraleCheckPending = 0x10;
constexpr unsigned CounterMoraleChecked = 0x20;
constexpr unsigned CounterMustRout = 0x40;
constexpr unsigned CounterAttacking = 0x80;
constexpr unsigned CounterUncrewed = 0x100;
constexpr unsigned CounterFixed = 0x200;
// One bit, two meanings: a replacement leader on a leader, overrun on artillery.
constexpr unsigned CounterReplacementLeader = 0x400;
constexpr unsigned CounterOverrun = 0x400;
constexpr unsigned CounterActingCommander = 0x800;
constexpr unsigned CounterDisrupted = 0x1000;
constexpr unsigned CounterDetached = 0x2000;
constexpr unsigned CounterIsolated = 0x4000;
constexpr unsigned CounterFiredOn = 0x8000;
constexpr unsigned CounterOffFront = 0x10000;
constexpr unsigned CounterDismounting = 0x20000;
// Infantry in column, cavalry and leaders mounted, artillery limbered; always on wagons.
constexpr unsigned CounterColumn = 0x40000;
constexpr unsigned CounterActive = 0x80000;
constexpr unsigned CounterOutOfAmmo = 0x100000;
constexpr unsigned CounterBuildingWorks = 0x200000;
constexpr unsigned CounterRecrewed = 0x400000;
constexpr unsigned CounterSkirmishers = 0x800000;
constexpr unsigned CounterInBoats = 0x1000000;
constexpr unsigned CounterReleasePending = 0x2000000;
constexpr unsigned CounterReactionFired = 0x4000000;
constexpr unsigned CounterEmplaced = 0x8000000;
constexpr unsigned CounterRepairingBridge = 0x10000000;
constexpr unsigned CounterSpiked = 0x20000000;
constexpr unsigned CounterMovedUnlimbered = 0x40000000;
constexpr unsigned CounterMineStruck = 0x80000000;

// The second flag word.
constexpr unsigned CounterTemporaryDisruption = 0x1;

// One unit or leader as it stands: its order-of-battle item and the state that changes in play.
// A plain value, copied freely by the stacks and the off-map lists.
class Counter
{
public:
    // Battle files carry the second flag word from this version on.
    static constexpr int Flags2Version = 19;

    Counter();
    explicit Counter(Item *item);

    [[nodiscard]] bool Has(unsigned bits) const { return (_flags & bits) != 0; }
    [[nodiscard]] bool Has2(unsigned bits) const { return (_flags2 & bits) != 0; }
    void SetFlags(unsigned bits) { _flags |= bits; }
    void ClearFlags(unsigned bits) { _flags &= ~bits; }
    [[nodiscard]] bool IsRouted() const { return Has(CounterRouted); }
    [[nodiscard]] bool IsDisrupted() const { return Has(CounterDisrupted); }
    [[nodiscard]] bool IsUncrewed() const { return Has(CounterUncrewed); }
    [[nodiscard]] bool IsColumn() const { return Has(CounterColumn); }
    [[nodiscard]] bool IsLeader() const { return _item != nullptr && _item->Type() == ItemLeader; }

    void TurnClockwise();
    void TurnCounterClockwise();
    void TurnAbout();
    void ToggleFormation();
    void ToggleSkirmishers();
    void SetDisrupted(bool temporary);
    void ClearDisrupted();
    void Rally();
    void Disorder();
    void Rout();
    void AddMovementUsed(int points)
    {
        _movement_used = AddWithin(_movement_used, points, MovementUsedValue);
    }

    String Name() const;
    int RatingOrOne() const;
    Item *Formation() const;
    [[nodiscard]] bool IsCommandingLeader() const;
    [[nodiscard]] bool CommandsFormation(const Item *formation) const;
    [[nodiscard]] bool LeadsFormationOf(const Item *item) const;
    [[nodiscard]] bool IsSuperiorLeaderOf(const Item *item) const;

    // The eight-field form: item path, facing, stack position, strength, fatigue, movement used,
    // flags without attacking, flags2; no line end.
    bool Write(std::ostream &out, const OB &ob) const;
    // The same fields appended to a text.
    void AppendText(TextBuilder &text, const OB &ob) const;
    // Reads the same fields (flags2 only when asked) and repairs what cannot hold. An unknown item
    // path or one that names a formation fails.
    [[nodiscard]] bool Read(std::istream &in, const OB &ob, bool with_flags2);
    // What a read counter cannot hold, set right: facing and stack position, strength, the flags
    // its item decides. Older files' bare units go through it too.
    void Repair();

    Item *_item;
    DirectionSet _facing;
    DirectionSet _position;
    int _strength;
    int _fatigue;
    int _movement_used;
    unsigned _flags;
    unsigned _flags2;
};
